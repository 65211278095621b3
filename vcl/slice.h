// Part of a string view, clamped to its ends. The library's substr reports a bad position by
// throwing, which would link the exception machinery into a program that never throws.
#pragma once

#include <cstddef>
#include <string_view>

template <class Char>
std::basic_string_view<Char> Slice(std::basic_string_view<Char> text, size_t start,
                                   size_t length = static_cast<size_t>(-1)) {
  if (start > text.size()) start = text.size();
  const size_t room = text.size() - start;
  return std::basic_string_view<Char>(text.data() + start, length < room ? length : room);
}
