/*
 * Turns a JACK status mask into one line for an error message: the whole number in hex, then words
 * for each bit found in the table, in table order, and a last phrase for bits the table lacks. A
 * mask of 0 gives just "0x0".
 */
#include "midiserver/JackStatusText.h"

#include <cstdio>

namespace {

struct StatusBit {
    unsigned bit;
    const char* words;
};

constexpr StatusBit kBits[] = {
    {JackFailure, "the operation failed"},
    {JackInvalidOption, "an option was not valid"},
    {JackNameNotUnique, "the client name is taken"},
    {JackServerStarted, "a server was started"},
    {JackServerFailed, "no JACK server could be reached"},
    {JackServerError, "the server did not answer properly"},
    {JackNoSuchClient, "there is no such client"},
    {JackLoadFailure, "an internal client could not be loaded"},
    {JackInitFailure, "an internal client could not be started"},
    {JackShmFailure, "JACK's shared memory could not be used"},
    {JackVersionError, "the server speaks another protocol version"},
    {JackBackendError, "the server's audio backend failed"},
    {JackClientZombie, "the server dropped the client"},
};

} // namespace

std::string jackStatusText(unsigned status)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", status);
    std::string text = hex;
    const char* separator = ": ";
    unsigned known = 0;
    for (const StatusBit& bit : kBits)
        if (status & bit.bit) {
            text += separator;
            text += bit.words;
            separator = ", ";
            known |= bit.bit;
        }
    // Bits left after the table lookup share one phrase however many they are: 0x2001 gives
    // "0x2001: the operation failed, bits JACK did not explain".
    if (status & ~known) {
        text += separator;
        text += "bits JACK did not explain";
    }
    return text;
}
