/*
 * Turns three raw status words into the texts of a pane. The helpers reduce the bits to row
 * numbers of the FInfo tables, and StatusTexts first settles the clock mode, sync source and
 * rates, since the current rate depends on all the others, then writes the texts in drawing order.
 * A link that is down blanks every text but the link's own. Nothing is kept between calls.
 */
#include "settings/StatusText.h"

#include "deviceif/StatusWords.h"

#include <cstdio>
#include <cstring>

const char FInfo0[4][8] = {"No Lock", " Lock  ", " Sync  ", "       "};
const char FInfo1[12][10] = {" 32 kHz  ", " 44.1 kHz", " 48 kHz  ", " 64 kHz  ", " 88.2 kHz", " 96 kHz  ",
                             " No Lock ", "  -----  ", "         ", " 128 kHz ", "176.4 kHz", " 192 kHz "};
const char FInfo2[9][11] = {"  ADAT1   ", "  ADAT2   ", "  ADAT3   ", "  SPDIF   ", "Word Clock",
                            " No Lock  ", "ADAT Sync ", "   ADAT   ", "          "};
const char FInfo3[4][13] = {"  Detected  ", " Connected  ", "   Error    ", "Disconnected"};
const char FInfo4[3][7] = {"Master", "Slave ", "      "};

namespace {

// The values of these enums are row numbers of the tables above, so a row that moves there must
// move here too.
enum LockIndex { kNoLock = 0, kLocked = 1, kInSync = 2, kLockBlank = 3 };
enum RateIndex { kRateNoLock = 6, kRateNone = 7, kRateBlank = 8 };
enum SourceIndex { kSourceSpdif = 3, kSourceWordClock = 4, kSourceNoLock = 5, kSourceAdat = 7, kSourceBlank = 8 };
enum LinkIndex { kLinkDetected = 0, kLinkConnected = 1, kLinkError = 2, kLinkDisconnected = 3 };
constexpr int kClockMaster = 0, kClockSlave = 1, kClockBlank = 2;

// Single, double and quad speed families sit at i, i + 3 and i + 9.
int rateIndex(uint32_t hz, int none)
{
    // Rows match FInfo1. The zeros hold the places of its three message rows, and the test for hz
    // != 0 keeps an unknown rate of 0 from matching row 6.
    static constexpr uint32_t kRates[12] = {32000, 44100, 48000, 64000, 88200, 96000,
                                            0,     0,     0,     128000, 176400, 192000};
    for (int i = 0; i < 12; ++i)
        if (hz != 0 && kRates[i] == hz)
            return i;
    return none;
}

int lockIndex(bool lock, bool sync) { return lock ? (sync ? kInSync : kLocked) : kNoLock; }

int syncSourceIndex(uint32_t version)
{
    // Without a reference rate no source is named, whatever the source bits say.
    if ((version & VersionWord::refRate) == 0)
        return kSourceNoLock;
    switch (version & VersionWord::syncRef) {
    case kSyncAdat1:
        // Revision 150 shows "ADAT", as does a Quadrabox of any revision; revision 149 without
        // that bit shows "ADAT1".
        return revision(version) > 149 || (version & VersionWord::modelQuadrabox) ? kSourceAdat : 0;
    case kSyncAdat2: return 1;
    case kSyncAdat3: return 2;
    case kSyncSpdif: return kSourceSpdif;
    case kSyncWordClock: return kSourceWordClock;
    case kSyncAdatSync: return 6;
    default: return kSourceNoLock;
    }
}

// The reference rate r moved to the card's own speed.
int rateAtSpeed(int r, uint32_t control)
{
    // Quad speed wins if both bits are set. Row 1 (44.1 kHz) becomes 10 (176.4 kHz) at quad speed
    // and 4 (88.2 kHz) at double; row 10 comes back to 1 at single speed.
    const bool quad = control & ControlWord::quadSpeed;
    const bool dbl = control & ControlWord::doubleSpeed;
    if (r <= 2)
        return quad ? r + 9 : dbl ? r + 3 : r;
    if (r <= 5)
        return quad ? r + 6 : dbl ? r : r - 3;
    // Rows 6 to 8 are messages, not rates, and pass unchanged.
    if (r <= 8)
        return r;
    return quad ? r : dbl ? r - 6 : r - 9;
}

void put(StatusText* text, long id, const char* cell)
{
    text->id = id;
    // The precision cuts a cell at 19 characters, which leaves room for the terminator.
    std::snprintf(text->text, sizeof text->text, "%.*s", int(sizeof text->text - 1), cell);
}

} // namespace

void StatusTexts(int32_t cardType, uint32_t status, uint32_t version, uint32_t control, uint32_t timeCode,
                 StatusText texts[kStatusTextCount])
{
    const bool linkDown = status & StatusWord::linkDown;
    // A card without a reference rate counts as master even when its master bit is clear.
    const bool master = (control & ControlWord::clockMaster) || (version & VersionWord::refRate) == 0;
    const int source = syncSourceIndex(version);
    const int spdifRate = (status & StatusWord::spdifNoLock) ? kRateNoLock
                                                              : rateIndex(spdifRateHz(status, cardType), kRateNoLock);
    // The reference rate gives way to SPDIF's own rate from 128 kHz up. On a 4830 locked to word
    // clock with ADAT2 locked, a single speed row moves to quad: 2 (48 kHz) becomes 11 (192 kHz).
    int refRate = rateIndex(refRateHz(version), kRateNone);
    if (source == kSourceSpdif && spdifRate >= 9)
        refRate = spdifRate;
    else if (cardType == k4830 && source == kSourceWordClock && refRate <= 2 && (status & StatusWord::adat2Lock))
        refRate += 9;
    // A master whose internal rate is not in the table shows the reference rate.
    const int currentRate = master ? rateIndex(internalRateHz(control), refRate) : rateAtSpeed(refRate, control);

    // The word is a parameter because the word clock bits sit in version, the others in status.
    const auto lock = [&](uint32_t lockBit, uint32_t syncBit, uint32_t word) {
        return linkDown ? kLockBlank : lockIndex(word & lockBit, word & syncBit);
    };
    // SPDIF has a bit for no lock instead of one for lock, so the lambda above would read it the
    // wrong way round.
    const int spdifLock = linkDown                               ? kLockBlank
                          : (status & StatusWord::spdifNoLock) ? kNoLock
                          : (status & StatusWord::spdifSync)   ? kInSync
                                                               : kLocked;

    int n = 0;
    put(&texts[n++], 114, FInfo0[lock(StatusWord::adat1Lock, StatusWord::adat1Sync, status)]);
    put(&texts[n++], 115, FInfo0[lock(StatusWord::adat2Lock, StatusWord::adat2Sync, status)]);
    put(&texts[n++], 116, FInfo0[lock(StatusWord::adat3Lock, StatusWord::adat3Sync, status)]);
    put(&texts[n++], 117, FInfo0[spdifLock]);
    put(&texts[n++], 118, FInfo0[lock(VersionWord::wcLock, VersionWord::wcSync, version)]);
    put(&texts[n++], 119, FInfo0[lock(StatusWord::tcLock, StatusWord::tcSync, status)]);
    put(&texts[n++], 112, FInfo4[linkDown ? kClockBlank : master ? kClockMaster : kClockSlave]);
    put(&texts[n++], 120, FInfo2[linkDown ? kSourceBlank : source]);
    put(&texts[n++], 110, FInfo1[linkDown ? kRateBlank : spdifRate]);
    put(&texts[n++], 121, FInfo1[linkDown ? kRateBlank : refRate]);
    put(&texts[n++], 113, FInfo1[linkDown ? kRateBlank : currentRate]);

    StatusText* tc = &texts[n++];
    tc->id = 111;
    // Digits need both lock and sync. A timeCode of 3725 gives 1, 2 and 5; hours wrap at 100.
    if (linkDown)
        std::snprintf(tc->text, sizeof tc->text, "      ");
    else if ((status & StatusWord::tcLock) && (status & StatusWord::tcSync))
        std::snprintf(tc->text, sizeof tc->text, "%2d : %2d : %2d", int(timeCode / 3600 % 100),
                      int(timeCode / 60 % 60), int(timeCode % 60));
    else
        std::snprintf(tc->text, sizeof tc->text, "-- : -- : --");

    // The error bit is looked at only while the link is down, the disconnected bit only while it
    // is up.
    const int link = linkDown ? ((status & StatusWord::linkError) ? kLinkError : kLinkDetected)
                              : ((status & StatusWord::boxDisconnected) ? kLinkDisconnected : kLinkConnected);
    put(&texts[n++], 122, FInfo3[link]);
}
