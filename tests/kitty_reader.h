#pragma once
// Reading back what is sent to a terminal in the kitty graphics protocol:
// each APC string (ESC _ G keys ; payload ESC \) as its keys and payload,
// and a transmission's chunks joined, out of base64 and inflated.

#include <gtest/gtest.h>
#include <nettle/base64.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace retrace::testing {

struct KittyCommand {
  std::size_t at = 0;  // where its ESC _ G stands in the bytes
  std::map<std::string, std::string> keys;
  std::string payload;
};

inline std::vector<KittyCommand> kitty_commands(const std::string& out) {
  std::vector<KittyCommand> commands;
  for (std::size_t at = out.find("\x1b_G"); at != std::string::npos; at = out.find("\x1b_G", at + 3)) {
    const std::size_t end = out.find("\x1b\\", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "an APC string without its end at " << at;
      break;
    }
    KittyCommand c;
    c.at = at;
    const std::string body = out.substr(at + 3, end - at - 3);
    const std::size_t semicolon = body.find(';');
    const std::string keys = body.substr(0, semicolon);
    for (std::size_t p = 0; p < keys.size();) {
      const std::size_t comma = std::min(keys.find(',', p), keys.size());
      const std::string pair = keys.substr(p, comma - p);
      const std::size_t equals = pair.find('=');
      c.keys[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
      p = comma + 1;
    }
    if (semicolon != std::string::npos) c.payload = body.substr(semicolon + 1);
    commands.push_back(c);
  }
  return commands;
}

// The bytes of base64 `text` (empty, with a failure, where it is not base64).
inline std::vector<std::uint8_t> from_base64(const std::string& text) {
  std::vector<std::uint8_t> bytes(BASE64_DECODE_LENGTH(text.size()));
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  std::size_t length = bytes.size();
  if (!base64_decode_update(&ctx, &length, bytes.data(), text.size(), text.data()) || !base64_decode_final(&ctx)) {
    ADD_FAILURE() << "not base64";
    return {};
  }
  bytes.resize(length);
  return bytes;
}

// `deflated` inflated (zlib's format), expected to be `size` bytes.
inline std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& deflated, std::size_t size) {
  std::vector<std::uint8_t> bytes(size + 1);
  uLongf length = bytes.size();
  if (uncompress(bytes.data(), &length, deflated.data(), deflated.size()) != Z_OK) {
    ADD_FAILURE() << "the payload does not inflate";
    return {};
  }
  bytes.resize(length);
  return bytes;
}

// One picture's transmission, from its first chunk on: its keys (the first
// chunk's) and its pixels, the chunks' payloads joined, decoded and
// inflated. Checks the chunking as the protocol has it: every chunk but the
// last says m=1 and carries a whole 4,096 characters, the last says m=0;
// only the first has keys beyond m, and every one says q=2 (no reply).
struct KittyPicture {
  std::map<std::string, std::string> keys;
  std::vector<std::uint8_t> pixels;
  std::size_t chunks = 0;
};
inline KittyPicture kitty_picture(const std::vector<KittyCommand>& commands, std::size_t first, std::size_t size) {
  KittyPicture picture;
  std::string base64;
  for (std::size_t i = first; i < commands.size(); ++i) {
    const KittyCommand& c = commands[i];
    ++picture.chunks;
    if (i == first) {
      picture.keys = c.keys;
    } else {
      std::map<std::string, std::string> rest = c.keys;
      rest.erase("m");
      EXPECT_EQ(rest, (std::map<std::string, std::string>{{"q", "2"}})) << "chunk " << i - first;
    }
    EXPECT_EQ(c.keys.count("q") ? c.keys.at("q") : "", "2") << "chunk " << i - first;
    base64 += c.payload;
    const std::string m = c.keys.count("m") ? c.keys.at("m") : "0";
    if (m == "0") {
      EXPECT_LE(c.payload.size(), 4096u);
      picture.pixels = inflated(from_base64(base64), size);
      return picture;
    }
    EXPECT_EQ(m, "1");
    EXPECT_EQ(c.payload.size(), 4096u) << "chunk " << i - first;
  }
  ADD_FAILURE() << "the transmission has no last chunk (m=0)";
  return picture;
}

}  // namespace retrace::testing
