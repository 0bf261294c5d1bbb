#pragma once
// The OpenGL functions the presenter uses, looked up through SDL at run time
// in whatever context SDL made (desktop OpenGL 3.3 core or OpenGL ES 3.0), so
// that no GL library is linked. Every call goes through these pointers; the
// names lose their gl prefix so that a direct call, which would need the
// library, does not compile by accident.

#include <SDL.h>
#include <SDL_opengl.h>

#include <string>

namespace retrace {

// name, type: OpenGL 1.x from SDL_opengl.h's declarations, the rest from
// its extension header's function pointer types.
#define RETRACE_GL_FUNCTIONS(X)                                 \
  X(GetString, decltype(&::glGetString))                        \
  X(GetError, decltype(&::glGetError))                          \
  X(Viewport, decltype(&::glViewport))                          \
  X(ClearColor, decltype(&::glClearColor))                      \
  X(Clear, decltype(&::glClear))                                \
  X(Enable, decltype(&::glEnable))                              \
  X(Disable, decltype(&::glDisable))                            \
  X(BlendFunc, decltype(&::glBlendFunc))                        \
  X(GenTextures, decltype(&::glGenTextures))                    \
  X(DeleteTextures, decltype(&::glDeleteTextures))              \
  X(BindTexture, decltype(&::glBindTexture))                    \
  X(TexParameteri, decltype(&::glTexParameteri))                \
  X(TexImage2D, decltype(&::glTexImage2D))                      \
  X(TexSubImage2D, decltype(&::glTexSubImage2D))                \
  X(PixelStorei, decltype(&::glPixelStorei))                    \
  X(DrawArrays, decltype(&::glDrawArrays))                      \
  X(Finish, decltype(&::glFinish))                              \
  X(ActiveTexture, PFNGLACTIVETEXTUREPROC)                      \
  X(CreateShader, PFNGLCREATESHADERPROC)                        \
  X(ShaderSource, PFNGLSHADERSOURCEPROC)                        \
  X(CompileShader, PFNGLCOMPILESHADERPROC)                      \
  X(GetShaderiv, PFNGLGETSHADERIVPROC)                          \
  X(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                \
  X(DeleteShader, PFNGLDELETESHADERPROC)                        \
  X(CreateProgram, PFNGLCREATEPROGRAMPROC)                      \
  X(AttachShader, PFNGLATTACHSHADERPROC)                        \
  X(LinkProgram, PFNGLLINKPROGRAMPROC)                          \
  X(GetProgramiv, PFNGLGETPROGRAMIVPROC)                        \
  X(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)              \
  X(DeleteProgram, PFNGLDELETEPROGRAMPROC)                      \
  X(UseProgram, PFNGLUSEPROGRAMPROC)                            \
  X(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)            \
  X(Uniform1i, PFNGLUNIFORM1IPROC)                              \
  X(Uniform2f, PFNGLUNIFORM2FPROC)                              \
  X(Uniform4f, PFNGLUNIFORM4FPROC)                              \
  X(GenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                  \
  X(BindVertexArray, PFNGLBINDVERTEXARRAYPROC)                  \
  X(DeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)

struct GlFunctions {
#define RETRACE_GL_MEMBER(name, type) type name = nullptr;
  RETRACE_GL_FUNCTIONS(RETRACE_GL_MEMBER)
#undef RETRACE_GL_MEMBER

  // Looks every function up in the current context; false, with `missing`
  // naming the first one it lacks, if any is not there.
  bool load(std::string& missing) {
#define RETRACE_GL_LOAD(name, type)                                                   \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                   \
  if (name == nullptr) {                                                              \
    missing = "gl" #name;                                                             \
    return false;                                                                     \
  }
    RETRACE_GL_FUNCTIONS(RETRACE_GL_LOAD)
#undef RETRACE_GL_LOAD
    return true;
  }
};

}  // namespace retrace
