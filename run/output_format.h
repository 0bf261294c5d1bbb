#pragma once
// Which kind of file a render writes, told from the file's name.

#include <cstdint>
#include <string>

namespace retrace {

enum class OutputFormat {
  raw,           // "-", NAME.pal8 or a device: the raw pal8 stream
  mkv,           // NAME.mkv: lossless FFV1 video in Matroska
  mp4,           // NAME.mp4: H.264 video in MP4
  png_sequence,  // NAME%05d.png: one indexed PNG per period
  unknown,
};

// The format for `path`, by its ending (letter case does not matter). A
// ".png" name counts as a sequence only with a valid number field. A name
// without a known ending that is an existing device or named pipe gets the
// raw stream.
OutputFormat choose_output_format(const std::string& path);

// A one-line message that lists the formats, for a name no format fits.
std::string output_format_error(const std::string& path);

// The short name of a format, for messages.
const char* output_format_name(OutputFormat format);

// A file-name pattern with one number field: "%d", "%Nd" or "%0Nd" (width up
// to 9); any other '%' must be written "%%".
struct SequencePattern {
  std::string prefix, suffix;  // with "%%" already turned into "%"
  int width = 0;
  bool zero_pad = false;
};

// False when `pattern` has no valid number field, more than one, or a stray '%'.
bool parse_sequence_pattern(const std::string& pattern, SequencePattern& out);

// The name of file `number` of the sequence.
std::string sequence_file_name(const SequencePattern& pattern, std::uint32_t number);

}  // namespace retrace
