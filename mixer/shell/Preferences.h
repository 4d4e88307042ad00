#pragma once
// The mixer's preference store: integers and strings by key, in the
// application's own preferences. Every write reaches the disk at once;
// nothing is cached, so every read asks the platform.

// Room for a string value and for a numbered key, terminator included.
constexpr int kRegStringSize = 80;

// The integer stored under key; 0 when the key is missing or holds no 32-bit
// integer. A stored -1 comes back as -1: callers take it as 0.
int ReadReg(const char* key);
// ReadReg of the numbered key "name (N)", N in upper-case hexadecimal.
int ReadReg(const char* name, int n);
void WriteReg(const char* key, int value);
void WriteReg(const char* name, int n, int value);

// The string stored under key into buffer (kRegStringSize bytes, Mac Roman,
// terminated): "" when the key is missing, holds no string or holds text
// Mac Roman cannot show; a longer text keeps its first 79 characters.
void ReadReg(const char* key, char* buffer);
void WriteReg(const char* key, const char* value);
