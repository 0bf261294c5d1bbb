// The window drawn with OpenGL: the looks' shader over a 320x200 picture
// texture, then the overlays. A period costs one upload of the picture
// (256 KB); the overlays are uploaded only when their serial changes.

#include <cstdio>
#include <vector>

#include "looks/crt_picture.h"
#include "looks/look_shader_source.h"  // generated from looks/look_shader.glsl and looks/look_constants.txt
#include "looks/renderer_choice.h"
#include "platform/screen_geometry.h"
#include "window/gl_functions.h"
#include "window/overlay_textures.h"
#include "window/presenter.h"

namespace retrace {

namespace {

// The two context kinds the shader is written for, best first, with the
// lines each dialect needs before the shader's own.
struct ContextKind {
  const char* name;
  int profile, major, minor;
  const char* preamble;
};
constexpr ContextKind context_kinds[] = {
    {"OpenGL 3.3 core", SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, "#version 330 core\n"},
    {"OpenGL ES 3.0", SDL_GL_CONTEXT_PROFILE_ES, 3, 0,
     "#version 300 es\nprecision highp float;\nprecision highp int;\n"},
};

// An OpenGL error code by its name, for messages.
std::string gl_error_text(GLenum code) {
  switch (code) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY (the driver ran out of memory)";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_CONTEXT_LOST: return "GL_CONTEXT_LOST (the driver reset the context)";
    default: {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(code));
      return hex;
    }
  }
}

struct Program {
  GLuint id = 0;
  GLint surface = -1, rect = -1, picture = -1;
};

class GlPresenter : public Presenter {
 public:
  explicit GlPresenter(SDL_Window* window) : window_(window) {}
  ~GlPresenter() override;

  bool open(bool take_software, std::string& why_not, std::string& software);
  bool draw(const PresentFrame& frame, std::string& error) override;
  void output_size(int& w, int& h) const override { SDL_GL_GetDrawableSize(window_, &w, &h); }
  const std::string& description() const override { return description_; }
  bool wait_for_refresh(bool on) override {
    SDL_GL_MakeCurrent(window_, context_);
    return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0 && on;
  }

 private:
  bool make_context(std::string& why_not);
  GLuint compile(GLenum stage, const std::string& defines, std::string& log);
  bool link(const std::string& fragment_defines, Program& program, std::string& why_not);
  // The picture's program for a look, built the first time it is needed.
  const Program* look_program(Look look, bool wide, std::string& error);
  bool draw_picture(Look look, bool wide, const ScreenRect& r, int w, int h, std::string& error);
  void draw_overlays(const std::vector<OverlayImage>& overlays, int surface_w, int surface_h);
  void delete_texture(GLuint& texture) { gl_.DeleteTextures(1, &texture); }
  // False, with `error` naming the error and `what` was being done, if
  // OpenGL reports an error since the last check.
  bool check(const std::string& what, std::string& error);

  SDL_Window* window_;
  SDL_GLContext context_ = nullptr;
  const ContextKind* kind_ = nullptr;
  GlFunctions gl_;
  Program look_programs_[all_looks.size()][2];  // [look][wide]
  Program overlay_program_;
  GLuint picture_texture_ = 0;
  GLuint vertex_array_ = 0;
  // The picture as uploaded: bytes B, G, R, A where the driver takes them
  // (desktop OpenGL), which software renderers copy fastest; R, G, B, A
  // where it need not (OpenGL ES).
  ColourLayout layout_ = bgra_layout;
  GLenum upload_format_ = GL_BGRA;
  std::vector<std::uint8_t> picture_ = std::vector<std::uint8_t>(picture_columns * picture_rows * 4);
  std::vector<std::uint8_t> crt_picture_ = std::vector<std::uint8_t>(picture_columns * picture_rows * 4);
  std::uint32_t border_ = 0;   // colour 0 in layout_
  bool uploaded_crt_ = false;  // the texture holds crt_picture_
  GLint filter_ = GL_LINEAR;
  OverlayTextures<GLuint> overlay_textures_;
  std::string description_;
};

GlPresenter::~GlPresenter() {
  if (context_ == nullptr) return;
  SDL_GL_MakeCurrent(window_, context_);
  if (gl_.DeleteTextures != nullptr) {
    overlay_textures_.release_all([&](GLuint& t) { delete_texture(t); });
    if (picture_texture_ != 0) gl_.DeleteTextures(1, &picture_texture_);
  }
  if (gl_.DeleteProgram != nullptr) {
    for (const auto& programs : look_programs_)
      for (const Program& program : programs)
        if (program.id != 0) gl_.DeleteProgram(program.id);
    if (overlay_program_.id != 0) gl_.DeleteProgram(overlay_program_.id);
  }
  if (gl_.DeleteVertexArrays != nullptr && vertex_array_ != 0) gl_.DeleteVertexArrays(1, &vertex_array_);
  SDL_GL_DeleteContext(context_);
}

bool GlPresenter::make_context(std::string& why_not) {
  why_not.clear();
  for (const ContextKind& kind : context_kinds) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.minor);
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) {
      why_not += std::string(why_not.empty() ? "" : "; ") + kind.name + ": " + SDL_GetError();
      continue;
    }
    kind_ = &kind;
    return true;
  }
  return false;
}

GLuint GlPresenter::compile(GLenum stage, const std::string& defines, std::string& log) {
  const GLuint shader = gl_.CreateShader(stage);
  const char* parts[] = {kind_->preamble, defines.c_str(), look_shader_source};
  gl_.ShaderSource(shader, 3, parts, nullptr);
  gl_.CompileShader(shader);
  GLint ok = GL_FALSE;
  gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  char text[1024] = "";
  gl_.GetShaderInfoLog(shader, sizeof text, nullptr, text);
  log = text;
  gl_.DeleteShader(shader);
  return 0;
}

bool GlPresenter::link(const std::string& fragment_defines, Program& program, std::string& why_not) {
  std::string log;
  const GLuint vertex = compile(GL_VERTEX_SHADER, "#define VERTEX_STAGE\n", log);
  const GLuint fragment = vertex == 0 ? 0 : compile(GL_FRAGMENT_SHADER, "#define FRAGMENT_STAGE\n" + fragment_defines, log);
  GLuint id = 0;
  if (fragment != 0) {
    id = gl_.CreateProgram();
    gl_.AttachShader(id, vertex);
    gl_.AttachShader(id, fragment);
    gl_.LinkProgram(id);
    GLint ok = GL_FALSE;
    gl_.GetProgramiv(id, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
      char text[1024] = "";
      gl_.GetProgramInfoLog(id, sizeof text, nullptr, text);
      log = text;
      gl_.DeleteProgram(id);
      id = 0;
    }
  }
  if (vertex != 0) gl_.DeleteShader(vertex);
  if (fragment != 0) gl_.DeleteShader(fragment);
  if (id == 0) {
    // The driver's first line says enough; the rest would not fit one line.
    why_not = "the looks' shader does not build: " + log.substr(0, log.find('\n'));
    return false;
  }
  program.id = id;
  program.surface = gl_.GetUniformLocation(id, "u_surface");
  program.rect = gl_.GetUniformLocation(id, "u_rect");
  program.picture = gl_.GetUniformLocation(id, "u_picture");
  gl_.UseProgram(id);
  gl_.Uniform1i(gl_.GetUniformLocation(id, "u_image"), 0);  // texture unit 0
  return true;
}

const Program* GlPresenter::look_program(Look look, bool wide, std::string& error) {
  Program& program = look_programs_[static_cast<std::size_t>(look)][wide ? 1 : 0];
  if (program.id == 0) {
    std::string defines = "#define LOOK " + std::to_string(static_cast<int>(look)) + "\n";
    if (wide) defines += "#define WIDE\n";
    if (!link(defines, program, error)) return nullptr;
  }
  return &program;
}

bool GlPresenter::check(const std::string& what, std::string& error) {
  const GLenum code = gl_.GetError();
  if (code == GL_NO_ERROR) return true;
  error = "OpenGL error " + gl_error_text(code) + " while " + what;
  // The driver may hold more than one; the first names what failed.
  for (int i = 0; i < 8 && gl_.GetError() != GL_NO_ERROR; ++i) {
  }
  return false;
}

bool GlPresenter::open(bool take_software, std::string& why_not, std::string& software) {
  if (!make_context(why_not)) return false;
  if (SDL_GL_MakeCurrent(window_, context_) != 0) {
    why_not = std::string("cannot use the OpenGL context: ") + SDL_GetError();
    return false;
  }
  std::string missing;
  if (!gl_.load(missing)) {
    why_not = std::string(kind_->name) + " has no " + missing;
    return false;
  }
  const auto* renderer_name = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
  const std::string renderer = renderer_name != nullptr ? renderer_name : "unknown renderer";
  if (!take_software && is_software_renderer(renderer)) {
    software = renderer;
    why_not = "OpenGL here is drawn in software (" + renderer + ")";
    return false;
  }
  // Wait for the monitor's refresh where the driver can (wait_for_refresh
  // says whether it does); the show's pacing does not depend on it.
  SDL_GL_SetSwapInterval(1);

  // Every look's program builds here, so that a fault in the shader shows at
  // the start rather than when a key changes the look; the wide ones, for a
  // picture smaller than 320x200 on the screen, when first needed.
  for (Look look : all_looks) {
    if (look_program(look, false, why_not) == nullptr) return false;
  }
  if (!link("#define OVERLAY\n", overlay_program_, why_not)) return false;

  gl_.GenVertexArrays(1, &vertex_array_);  // the quad's corners come from gl_VertexID
  gl_.BindVertexArray(vertex_array_);
  gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl_.GenTextures(1, &picture_texture_);
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindTexture(GL_TEXTURE_2D, picture_texture_);
  if (kind_->profile == SDL_GL_CONTEXT_PROFILE_ES) {
    layout_ = rgba_layout;
    upload_format_ = GL_RGBA;
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture_columns, picture_rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  } else {
    // Unsized, so that the driver keeps the bytes in the order given.
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture_columns, picture_rows, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  }
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter_);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter_);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl_.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);  // straight alpha
  if (!check("setting up the picture's texture", why_not)) return false;
  description_ = std::string(kind_->name) + " (" + renderer + ")";
  return true;
}

bool GlPresenter::draw(const PresentFrame& frame, std::string& error) {
  int w = 0, h = 0;
  output_size(w, h);
  const ScreenRect r = picture_rect(w, h, frame.integer_scale);

  // The picture first: on a software renderer an upload after drawing has
  // begun waits for the drawing so far.
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.BindTexture(GL_TEXTURE_2D, picture_texture_);
  const bool crt = frame.look == Look::crt;
  if (frame.picture_changed || crt != uploaded_crt_) {
    if (frame.picture_changed) border_ = expand_picture(frame, layout_, picture_.data());
    if (crt) make_crt_picture(picture_.data(), crt_picture_.data());
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture_columns, picture_rows, upload_format_, GL_UNSIGNED_BYTE,
                      crt ? crt_picture_.data() : picture_.data());
    uploaded_crt_ = crt;
    if (!check("uploading the picture", error)) return false;
  }
  const GLint filter = frame.look == Look::pixels ? GL_NEAREST : GL_LINEAR;
  if (filter != filter_) {
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    filter_ = filter;
  }

  // The whole surface in the border's colour, then the picture over it: a
  // software renderer clears all of it for far less than the border's
  // strips alone, which it draws like any other shape.
  const auto* border = reinterpret_cast<const std::uint8_t*>(&border_);
  gl_.Viewport(0, 0, w, h);
  gl_.ClearColor(border[layout_.red] / 255.0f, border[layout_.green] / 255.0f, border[layout_.blue] / 255.0f, 1.0f);
  gl_.Clear(GL_COLOR_BUFFER_BIT);

  // Smaller than the picture along either axis, a screen pixel spans more
  // than one picture pixel.
  const bool wide = r.w < picture_columns || r.h < picture_rows;
  if (!check("clearing the window", error)) return false;
  if (!draw_picture(frame.look, wide, r, w, h, error)) return false;
  if (!check(std::string("drawing the ") + look_name(frame.look) + " look", error)) return false;

  if (frame.overlays != nullptr && !frame.overlays->empty()) {
    draw_overlays(*frame.overlays, w, h);
    if (!check("drawing the overlays", error)) return false;
  } else if (!overlay_textures_.empty()) {
    overlay_textures_.release_all([&](GLuint& t) { delete_texture(t); });
  }

  SDL_GL_SwapWindow(window_);
  // Done only when the driver has done it: the time --stats reports is then
  // the real cost, and a slow driver holds this thread rather than queueing.
  gl_.Finish();
  return check("showing the frame", error);
}

bool GlPresenter::draw_picture(Look look, bool wide, const ScreenRect& r, int w, int h, std::string& error) {
  const Program* program = look_program(look, wide, error);
  if (program == nullptr) return false;
  gl_.UseProgram(program->id);
  gl_.Uniform2f(program->surface, static_cast<float>(w), static_cast<float>(h));
  gl_.Uniform4f(program->rect, static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w),
                static_cast<float>(r.h));
  gl_.Uniform2f(program->picture, static_cast<float>(picture_columns), static_cast<float>(picture_rows));
  gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  return true;
}

void GlPresenter::draw_overlays(const std::vector<OverlayImage>& overlays, int surface_w, int surface_h) {
  const auto slots = overlay_textures_.claim_unchanged(overlays);
  gl_.UseProgram(overlay_program_.id);
  gl_.Uniform2f(overlay_program_.surface, static_cast<float>(surface_w), static_cast<float>(surface_h));
  gl_.ActiveTexture(GL_TEXTURE0);
  gl_.Enable(GL_BLEND);
  for (std::size_t i = 0; i < overlays.size(); ++i) {
    const OverlayImage& o = overlays[i];
    if (o.w <= 0 || o.h <= 0 || o.rgba == nullptr) continue;
    auto* slot = slots[i];
    if (slot != nullptr) {
      gl_.BindTexture(GL_TEXTURE_2D, slot->texture);
    } else {
      slot = overlay_textures_.claim_free(o.w, o.h);
      if (slot != nullptr) {
        gl_.BindTexture(GL_TEXTURE_2D, slot->texture);
        gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, o.w, o.h, GL_RGBA, GL_UNSIGNED_BYTE, o.rgba);
      } else {
        slot = &overlay_textures_.add(o.w, o.h);
        gl_.GenTextures(1, &slot->texture);
        gl_.BindTexture(GL_TEXTURE_2D, slot->texture);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, o.w, o.h, 0, GL_RGBA, GL_UNSIGNED_BYTE, o.rgba);
      }
      slot->serial = o.serial;
      ++overlay_uploads_;
    }
    gl_.Uniform4f(overlay_program_.rect, static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(o.w),
                  static_cast<float>(o.h));
    gl_.Uniform2f(overlay_program_.picture, static_cast<float>(o.w), static_cast<float>(o.h));
    gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  gl_.Disable(GL_BLEND);
  gl_.BindTexture(GL_TEXTURE_2D, picture_texture_);
  overlay_textures_.release_unclaimed([&](GLuint& t) { delete_texture(t); });
}

}  // namespace

std::unique_ptr<Presenter> make_gl_presenter(SDL_Window* window, bool take_software, std::string& why_not,
                                             std::string& software) {
  auto presenter = std::make_unique<GlPresenter>(window);
  if (!presenter->open(take_software, why_not, software)) return nullptr;
  return presenter;
}

}  // namespace retrace
