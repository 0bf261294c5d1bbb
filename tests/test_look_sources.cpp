// The looks' sources the build makes from looks/look_constants.txt: the
// shader numbers the looks as enum class Look does (the window and the page
// choose a program by that number), and its constants are the C++ ones.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "looks/look_constants.h"
#include "looks/look_shader_source.h"
#include "platform/screen_look.h"

namespace retrace {
namespace {

const std::string shader = look_shader_source;

TEST(LookSources, TheShaderNumbersTheLooksAsTheLookEnumDoes) {
  ASSERT_EQ(shader_look_names.size(), all_looks.size());
  for (Look look : all_looks) {
    const auto number = static_cast<int>(look);
    EXPECT_STREQ(shader_look_names[static_cast<std::size_t>(number)], look_name(look));
    std::string upper = look_name(look);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string define = "#define LOOK_" + upper + " " + std::to_string(number) + "\n";
    EXPECT_NE(shader.find(define), std::string::npos) << define;
  }
}

TEST(LookSources, TheShaderHasEveryConstantAsCppHasIt) {
  struct Constant {
    const char* glsl;  // the shader's declaration, up to its value
    double value;
  };
  const Constant constants[] = {
      {"const float crt_beam_lines = ", crt_beam_lines},   {"const float crt_beam_depth = ", crt_beam_depth},
      {"const float crt_beam_edge = ", crt_beam_edge},     {"const float crt_beam_spread = ", crt_beam_spread},
      {"const float crt_spot_span = ", crt_spot_span},     {"const float crt_mask_other = ", crt_mask_other},
      {"const float crt_level_gain = ", crt_level_gain},   {"const int crt_glow_share = ", crt_glow_share},
  };
  for (const Constant& c : constants) {
    const std::size_t at = shader.find(c.glsl);
    ASSERT_NE(at, std::string::npos) << c.glsl;
    EXPECT_EQ(shader.find(c.glsl, at + 1), std::string::npos) << c.glsl << " twice";
    const std::size_t from = at + std::string(c.glsl).size();
    const std::string value = shader.substr(from, shader.find(';', from) - from);
    EXPECT_EQ(std::strtod(value.c_str(), nullptr), c.value) << c.glsl << value;
  }
}

}  // namespace
}  // namespace retrace
