/*
 * Picks the output format of a render from its path, and splits and rebuilds the numbered names of
 * a PNG sequence. The choice tries name endings first, and for a .png name it runs the pattern
 * parser just to see whether the name is valid, dropping the parsed parts. To get file names, a
 * caller parses the path into a SequencePattern and passes that with each number to
 * sequence_file_name.
 */
#include "run/output_format.h"

#include <cctype>
#include <sys/stat.h>

namespace retrace {

namespace {

// Only `text` is lowered, so `ending` must be given in lower case. The cast matters because
// std::tolower is undefined for negative char values.
bool ends_with_nocase(const std::string& text, const std::string& ending) {
  if (text.size() < ending.size()) return false;
  const std::size_t start = text.size() - ending.size();
  for (std::size_t i = 0; i < ending.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[start + i])) != ending[i]) return false;
  }
  return true;
}

}  // namespace

// Literal text goes to `part`, which points at the prefix until the field is read and at the
// suffix after it. "a%%b%03d.png" gives prefix "a%b", width 3, zero padding and suffix ".png". On
// false, `out` may be partly filled.
bool parse_sequence_pattern(const std::string& pattern, SequencePattern& out) {
  out = SequencePattern{};
  bool have_field = false;
  std::string* part = &out.prefix;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      *part += pattern[i];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      *part += '%';
      ++i;
      continue;
    }
    if (have_field) return false;  // a second field
    std::size_t j = i + 1;
    const bool zero_pad = j < pattern.size() && pattern[j] == '0';
    if (zero_pad) ++j;
    int width = 0;
    std::size_t digits = 0;
    while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) != 0) {
      width = width * 10 + (pattern[j] - '0');
      ++j;
      ++digits;
    }
    // At most one width digit may follow the optional 0, so "%12d" is refused, as is a pattern
    // that ends before its 'd'.
    if (digits > 1 || j >= pattern.size() || pattern[j] != 'd') return false;
    if (zero_pad && digits == 0) return false;  // "%0d" pads to nothing
    out.width = width;
    out.zero_pad = zero_pad;
    have_field = true;
    part = &out.suffix;
    // Leaves i on the 'd'; the loop's own increment then steps past it.
    i = j;
  }
  return have_field;
}

std::string sequence_file_name(const SequencePattern& pattern, std::uint32_t number) {
  std::string digits = std::to_string(number);
  // The width is a minimum: with %05d, 42 becomes "00042", while 123456 keeps all six digits.
  if (digits.size() < static_cast<std::size_t>(pattern.width)) {
    digits.insert(0, static_cast<std::size_t>(pattern.width) - digits.size(), pattern.zero_pad ? '0' : ' ');
  }
  return pattern.prefix + digits + pattern.suffix;
}

OutputFormat choose_output_format(const std::string& path) {
  if (path == "-" || ends_with_nocase(path, ".pal8")) return OutputFormat::raw;
  if (ends_with_nocase(path, ".mkv")) return OutputFormat::mkv;
  if (ends_with_nocase(path, ".mp4")) return OutputFormat::mp4;
  SequencePattern pattern;
  if (ends_with_nocase(path, ".png") && parse_sequence_pattern(path, pattern)) return OutputFormat::png_sequence;
  // A device or named pipe (/dev/stdout, a pipe another program reads) has
  // no name ending to go by; it gets the stream.
  struct stat st {};
  // stat follows symbolic links, so a link to a pipe counts too. A missing path or a regular file
  // falls through to unknown.
  if (::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) return OutputFormat::raw;
  return OutputFormat::unknown;
}

std::string output_format_error(const std::string& path) {
  std::string why = "cannot tell what to write from the name '" + path + "'";
  if (ends_with_nocase(path, ".png")) why = "'" + path + "' needs one number field such as %05d for a PNG sequence";
  return why + "; use - or NAME.pal8 (raw pal8 stream), NAME.mkv (lossless FFV1 video), "
               "NAME.mp4 (H.264 video) or NAME%05d.png (one PNG per period)";
}

const char* output_format_name(OutputFormat format) {
  switch (format) {
    case OutputFormat::raw: return "raw pal8 stream";
    case OutputFormat::mkv: return "FFV1 video";
    case OutputFormat::mp4: return "H.264 video";
    case OutputFormat::png_sequence: return "PNG sequence";
    case OutputFormat::unknown: break;
  }
  return "unknown";
}

}  // namespace retrace
