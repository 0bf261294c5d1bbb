#include "explore/keyframes_file.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "modules/modules.h"

namespace retrace {

namespace {

constexpr std::uint32_t keyframes_magic = 0x464B5452;  // "RTKF"
constexpr std::uint32_t keyframes_format = 2;
// States are stored block by block: a later state only with the blocks that
// differ from the state before it.
constexpr std::size_t block_bytes = 4096;
constexpr std::size_t header_bytes = 16;
// Bounds a damaged header cannot push the reader past: a state is some
// 400 KB, and the file holds a few dozen.
constexpr std::uint32_t most_states = 4096;
constexpr std::uint32_t largest_state = 16u << 20;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t get_u32(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

}  // namespace

std::vector<std::size_t> choose_keyframes(const SeekEngine& engine, std::uint32_t every_periods) {
  // The first period each kept state serves is where seeks begin to start
  // from it; the start (index 0) every engine has of its own.
  std::vector<std::size_t> chosen;
  std::size_t previous = 0;
  std::uint32_t chosen_at = 0;
  for (std::uint32_t period = 0; period <= engine.last_period(); ++period) {
    const std::size_t kept = engine.kept_for(period);
    if (kept == previous) continue;
    previous = kept;
    if (period - chosen_at < every_periods) continue;
    chosen.push_back(kept);
    chosen_at = period;
  }
  const std::size_t last = engine.kept_for(engine.last_period());
  if (last != 0 && (chosen.empty() || chosen.back() != last)) chosen.push_back(last);
  return chosen;
}

std::vector<std::uint8_t> pack_keyframes(const std::vector<std::vector<std::uint8_t>>& states) {
  const std::uint32_t size = states.empty() ? 0 : static_cast<std::uint32_t>(states.front().size());
  std::vector<std::uint8_t> out;
  put_u32(out, keyframes_magic);
  put_u32(out, keyframes_format);
  put_u32(out, static_cast<std::uint32_t>(states.size()));
  put_u32(out, size);

  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::vector<std::uint8_t> buffer(1 << 16);
  const auto put = [&](const std::uint8_t* data, std::size_t bytes, int flush) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(bytes);
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.insert(out.end(), buffer.data(), z.next_out);
    } while (z.avail_out == 0);
  };
  const std::size_t blocks = (size + block_bytes - 1) / block_bytes;
  std::vector<std::uint8_t> changed(blocks);
  for (std::size_t s = 0; s < states.size(); ++s) {
    const std::vector<std::uint8_t>& state = states[s];
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::size_t at = b * block_bytes, bytes = std::min<std::size_t>(block_bytes, size - at);
      changed[b] = s == 0 || !std::equal(state.begin() + at, state.begin() + at + bytes, states[s - 1].begin() + at);
    }
    put(changed.data(), blocks, Z_NO_FLUSH);
    for (std::size_t b = 0; b < blocks; ++b)
      if (changed[b])
        put(state.data() + b * block_bytes, std::min<std::size_t>(block_bytes, size - b * block_bytes), Z_NO_FLUSH);
  }
  put(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return out;
}

namespace {

// Inflates exactly `bytes` bytes, or says the stream is damaged or ends
// before them.
bool inflate_exactly(z_stream& z, std::uint8_t* to, std::size_t bytes) {
  z.next_out = to;
  z.avail_out = static_cast<uInt>(bytes);
  int status = Z_OK;
  while (z.avail_out > 0 && status == Z_OK) status = inflate(&z, Z_NO_FLUSH);
  return z.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END);
}

}  // namespace

std::size_t import_keyframes(SeekEngine& engine, std::span<const std::uint8_t> file) {
  if (file.size() < header_bytes) return 0;
  const std::uint32_t count = get_u32(file.data() + 8);
  const std::uint32_t size = get_u32(file.data() + 12);
  if (get_u32(file.data()) != keyframes_magic || get_u32(file.data() + 4) != keyframes_format ||
      count > most_states || size == 0 || size > largest_state)
    return 0;

  z_stream z{};
  if (inflateInit(&z) != Z_OK) return 0;
  z.next_in = const_cast<Bytef*>(file.data() + header_bytes);
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(file.size() - header_bytes, std::numeric_limits<uInt>::max()));
  const std::size_t blocks = (size + block_bytes - 1) / block_bytes;
  std::vector<std::uint8_t> state(size), changed(blocks);
  std::size_t imported = 0;
  for (std::uint32_t s = 0; s < count; ++s) {
    if (!inflate_exactly(z, changed.data(), blocks)) break;
    bool whole = true;
    for (std::size_t b = 0; b < blocks && whole; ++b) {
      // The first state has every block; a later one those that changed.
      if (changed[b] > 1 || (s == 0 && changed[b] == 0)) whole = false;
      if (changed[b] == 1)
        whole = inflate_exactly(z, state.data() + b * block_bytes,
                                std::min<std::size_t>(block_bytes, size - b * block_bytes));
    }
    // Each state carries its own checksum: the engine refuses one that is
    // damaged, or of another build or run, and every later one is made
    // from it.
    if (!whole || !engine.import_kept(state)) break;
    ++imported;
  }
  inflateEnd(&z);
  return imported;
}

std::size_t import_keyframes_file(SeekEngine& engine, const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return 0;
  const std::streamoff length = in.tellg();
  if (length <= 0 || length > std::streamoff{64} << 20) return 0;
  std::vector<std::uint8_t> file(static_cast<std::size_t>(length));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(file.data()), length)) return 0;
  return import_keyframes(engine, file);
}

std::string find_keyframes() {
  for (const std::string& directory : module_directories(executable_path(), configured_module_places())) {
    const std::filesystem::path path = std::filesystem::path(directory) / keyframes_name;
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path.string();
  }
  return {};
}

}  // namespace retrace
