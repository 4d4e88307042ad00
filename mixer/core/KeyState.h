#pragma once
// Modifier keys as the mixer asks for them. The keyboard itself is read by
// whoever installs a reader (the application shell; tests install their own).

constexpr int kShiftKey = 1;
constexpr int kOptionKey = 4;
constexpr int kControlKey = 8;

// 1 when at least one of the keys in mask is held, else 0 (also while no
// reader is installed).
int GetKey(int mask);

using KeyStateReader = int (*)(int mask);
// nullptr removes the reader.
void SetKeyStateReader(KeyStateReader reader);
