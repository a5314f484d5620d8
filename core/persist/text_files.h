// UTF-8 file and text helpers: conversion between UTF-8 and UTF-16, opening a
// file by a UTF-8 path and reading an environment variable as UTF-8. On Linux
// paths and the environment are bytes already, so the last two pass the text
// through. Each costs one pass over its text.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace zelkor {

// Strict UTF-8 to UTF-16 over the whole view (zero bytes included). Invalid
// UTF-8 (stray or missing continuation bytes, overlong forms, surrogates,
// code points above U+10FFFF) gives an empty string.
std::u16string widen_utf8(std::string_view text);

// UTF-16 to UTF-8 over the whole string; an unpaired surrogate becomes U+FFFD.
std::string narrow_utf16(std::u16string_view text);

// Opens a buffered file stream by a UTF-8 path, or returns null. An empty path,
// a missing mode or a path holding a zero byte (which would name another file)
// gives null without touching the file system. The caller closes the stream.
std::FILE* open_file_utf8(std::string_view path, const char* mode);

// The value of an environment variable, or an empty string when it is unset.
std::string env_utf8(const char* name);

}  // namespace zelkor
