// The project's one way of writing numbers for people and reports: seconds, bytes, plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace support {

std::string fixed_text(double v, int digits);          // "0.300"
std::string seconds_text(double s, int digits = 3);    // "0.300 s"
std::string number_text(double v);                     // "2", "0.5", "1e+30": the shortest usual form
std::string exact_number_text(double v);               // "33.333333333333336": reads back as v exactly
std::string bytes_text(std::uint64_t bytes);           // "812 B", "3.4 KiB", "512 MiB"

// Text from a program, safe for a terminal and a report: control characters (C0, DEL, C1) and
// bytes that are not UTF-8 become "\xNN"; a tab becomes a space. Linear in the bytes.
std::string printable(const std::string& s);

// Whether `s` is UTF-8 without control characters other than tab and line feed, no byte-order
// mark and no NUL: text a person wrote.
bool plain_text(const std::string& s);

// At most `max_bytes` of `s` and "..." when cut; never inside a UTF-8 character.
std::string cut_text(const std::string& s, std::size_t max_bytes);

// `s` for HTML text and attribute values: <, >, & and " as entities.
std::string html_escape(const std::string& s);

}  // namespace support
