/*
 * Translates Qt keys, text and modifiers into the key codes, Mac Roman characters and modifier
 * bits that Carbon code expects. Key events go through fixed tables, with a fallback to the
 * event's text for characters. The modifier state has one source, heldModifiers(), so a state set
 * for tests shows up in both GetCurrentKeyModifiers and GetKeys.
 */
#include "carbon/KeyCodes.h"
#include "carbon/KeyState.h"
#include "corefoundation/PascalString.h"

#include <QGuiApplication>

#include <cstring>
#include <map>

namespace tw {
namespace {

// While this holds a value, even an empty modifier set, the keyboard is not asked; nullopt returns
// to the real state.
std::optional<Qt::KeyboardModifiers> gHeldForTesting;

const std::map<int, UInt32>& mainKeys()
{
    static const std::map<int, UInt32> codes = {
        {Qt::Key_A, 0},       {Qt::Key_S, 1},          {Qt::Key_D, 2},          {Qt::Key_F, 3},
        {Qt::Key_H, 4},       {Qt::Key_G, 5},          {Qt::Key_Z, 6},          {Qt::Key_X, 7},
        {Qt::Key_C, 8},       {Qt::Key_V, 9},          {Qt::Key_B, 11},         {Qt::Key_Q, 12},
        {Qt::Key_W, 13},      {Qt::Key_E, 14},         {Qt::Key_R, 15},         {Qt::Key_Y, 16},
        {Qt::Key_T, 17},      {Qt::Key_1, 18},         {Qt::Key_2, 19},         {Qt::Key_3, 20},
        {Qt::Key_4, 21},      {Qt::Key_6, 22},         {Qt::Key_5, 23},         {Qt::Key_Equal, 24},
        {Qt::Key_9, 25},      {Qt::Key_7, 26},         {Qt::Key_Minus, 27},     {Qt::Key_8, 28},
        {Qt::Key_0, 29},      {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31},      {Qt::Key_U, 32},
        {Qt::Key_BracketLeft, 33}, {Qt::Key_I, 34},    {Qt::Key_P, 35},         {Qt::Key_Return, 36},
        {Qt::Key_L, 37},      {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40},
        {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42}, {Qt::Key_Comma, 43},  {Qt::Key_Slash, 44},
        {Qt::Key_N, 45},      {Qt::Key_M, 46},         {Qt::Key_Period, 47},    {Qt::Key_Tab, 48},
        {Qt::Key_Space, 49},  {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53},
        {Qt::Key_Enter, 76},  {Qt::Key_Home, 115},     {Qt::Key_PageUp, 116},   {Qt::Key_Delete, 117},
        {Qt::Key_End, 119},   {Qt::Key_PageDown, 121}, {Qt::Key_Left, 123},     {Qt::Key_Right, 124},
        {Qt::Key_Down, 125},  {Qt::Key_Up, 126},
    };
    return codes;
}

// Qt uses the same key value for a digit on the main block and on the keypad, so a second table is
// needed: Key_1 is 18 there and 83 here. Key_Enter is 76 in both.
const std::map<int, UInt32>& keypadKeys()
{
    static const std::map<int, UInt32> codes = {
        {Qt::Key_Period, 65}, {Qt::Key_Asterisk, 67}, {Qt::Key_Plus, 69}, {Qt::Key_Slash, 75},
        {Qt::Key_Enter, 76},  {Qt::Key_Minus, 78},    {Qt::Key_Equal, 81}, {Qt::Key_0, 82},
        {Qt::Key_1, 83},      {Qt::Key_2, 84},        {Qt::Key_3, 85},     {Qt::Key_4, 86},
        {Qt::Key_5, 87},      {Qt::Key_6, 88},        {Qt::Key_7, 89},     {Qt::Key_8, 91},
        {Qt::Key_9, 92},
    };
    return codes;
}

// Keys that type control characters on the platform.
const std::map<int, char>& controlCharacters()
{
    static const std::map<int, char> characters = {
        {Qt::Key_Return, 13}, {Qt::Key_Enter, 3},     {Qt::Key_Escape, 27}, {Qt::Key_Backspace, 8},
        {Qt::Key_Tab, 9},     {Qt::Key_Delete, 127},  {Qt::Key_Left, 28},   {Qt::Key_Right, 29},
        {Qt::Key_Up, 30},     {Qt::Key_Down, 31},     {Qt::Key_Home, 1},    {Qt::Key_End, 4},
        {Qt::Key_PageUp, 11}, {Qt::Key_PageDown, 12},
    };
    return characters;
}

} // namespace

UInt32 macKeyCode(const QKeyEvent& event)
{
    // Only the table chosen by the keypad flag is searched; a key missing from it gives 0xFF,
    // because 0 is already the code of Key_A.
    const auto& table = event.modifiers() & Qt::KeypadModifier ? keypadKeys() : mainKeys();
    auto it = table.find(event.key());
    return it == table.end() ? 0xFF : it->second;
}

char macCharCode(const QKeyEvent& event)
{
    // Looked up before the text, as keys such as the arrows have a character here but type no text
    // in Qt.
    if (auto it = controlCharacters().find(event.key()); it != controlCharacters().end())
        return it->second;
    QString text = event.text();
    if (text.isEmpty())
        return 0;
    std::string roman;
    // Only the first character counts; one that cannot be converted to Mac Roman gives 0, the same
    // as no text.
    return tw::macRomanFromUtf8(text.left(1).toStdString(), roman) && !roman.empty() ? roman[0] : 0;
}

// Each flag is mapped on its own, so Shift with Meta gives shiftKey | cmdKey; other Qt flags, such
// as the keypad one, are dropped.
UInt32 carbonModifiers(Qt::KeyboardModifiers modifiers)
{
    UInt32 bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= shiftKey;
    if (modifiers & Qt::AltModifier)
        bits |= optionKey;
    if (modifiers & Qt::ControlModifier)
        bits |= controlKey;
    if (modifiers & Qt::MetaModifier)
        bits |= cmdKey;
    return bits;
}

Qt::KeyboardModifiers heldModifiers()
{
    if (gHeldForTesting)
        return *gHeldForTesting;
    // Qt can be asked for the keyboard only once its GUI application exists; before that no
    // modifier counts as held.
    return QGuiApplication::instance() ? QGuiApplication::queryKeyboardModifiers() : Qt::NoModifier;
}

void holdModifiersForTesting(std::optional<Qt::KeyboardModifiers> modifiers) { gHeldForTesting = modifiers; }

} // namespace tw

// Reports the modifier keys alone; the bits of all other keys stay clear, whatever is pressed.
void GetKeys(KeyMap theKeys)
{
    if (!theKeys)
        return;
    // The size is taken from the type, since an array parameter arrives as a pointer.
    std::memset(theKeys, 0, sizeof(KeyMap));
    UInt32 held = GetCurrentKeyModifiers();
    // One bit per key code, lowest bit first: code 55 is byte 6, bit 7, and code 56 is byte 7, bit
    // 0.
    auto press = [&](int code) { theKeys[code / 8] |= UInt8(1u << (code % 8)); };
    if (held & cmdKey)
        press(55);
    if (held & shiftKey)
        press(56);
    if (held & optionKey)
        press(58);
    if (held & controlKey)
        press(59);
}

UInt32 GetCurrentKeyModifiers() { return tw::carbonModifiers(tw::heldModifiers()); }
