/*
 * Each timer firing reads the current card's three status words, toggles the box link if it
 * differs from the settings word, and redraws the texts only when a word has changed. The last
 * values form one cache for all cards, so a switch to a card with equal words draws nothing until
 * ResetStatusPoll clears it.
 */
#include "settings/StatusPoll.h"

#include "carboncore/CarbonCore.h"
#include "deviceif/DriverInterface.h"
#include "deviceif/StatusWords.h"
#include "settings/ControlAccess.h"
#include "settings/SettingsState.h"
#include "settings/StatusText.h"

namespace {

constexpr long kMultiplierPopup = 2002;
// The box link toggle; the lower half only guards against a stray word.
constexpr uint32_t kDisconnectWord = 0x05BBu << 16 | 0x5A5Au;
constexpr int kDisconnectTries = 100;

// What the texts showed last; shared by all cards.
SInt32 lastReg = -1;
SInt32 lastReg2 = -1;
SInt32 lastRegValue = -1;
UInt32 lastTimeCode = 0xFFFFFFFF;

// No time code is read from the card.
constexpr UInt32 TimeCode = 0;

// One locked card is enough to lock the popup, so the loop stops at the first. A failed read
// leaves the popup as it was.
void updateMultiplierLock()
{
    bool locked = false;
    for (int i = 0; i < gNumDevs && !locked; ++i) {
        int status = 0, version = 0, control = 0;
        if (!GetStatus(i, &status, &version, &control))
            return;
        locked = UInt32(control) & ControlWord::ddsMultiplierLock;
    }
    if (ControlRef popup = GetControl(kMultiplierPopup, gMainWindow)) {
        if (locked)
            DeactivateControl(popup);
        else
            ActivateControl(popup);
    }
}

} // namespace

bool GetStatus(int i, int* status, int* version, int* control)
{
    uint64_t words[3] = {};
    // Goes in as the room in words and comes back as the number filled; fewer than three counts as
    // a failed read.
    uint32_t count = 3;
    if (IOConnectCallScalarMethod(dataPort[i], kSelReadStatus, nullptr, 0, words, &count) != kIOReturnSuccess ||
        count < 3) {
        QuitApplicationEventLoop();
        return false;
    }
    *status = int(UInt32(words[0]));
    *version = int(UInt32(words[1]));
    *control = int(UInt32(words[2]));
    return true;
}

void SendDisconnect()
{
    for (int attempt = 1;; ++attempt) {
        const uint64_t input = kDisconnectWord;
        uint64_t reply = 0;
        uint32_t count = 1;
        if (IOConnectCallScalarMethod(dataPort[gCard], kSelWriteFifoWord, &input, 1, &reply, &count) !=
            kIOReturnSuccess)
            return;
        // A low reply byte up to 0x7F ends the tries; 0x80 and above waits one tick and sends
        // again.
        if ((reply & 0xFF) <= 0x7F || attempt == kDisconnectTries)
            return;
        Delay(1, nullptr);
    }
}

void TimerAction(EventLoopTimerRef, void*)
{
    if (Notifier && Notifier->removed)
        QuitApplicationEventLoop();
    if (hide)
        return;
    if (fDDS && lastTabIndex == gNumDevs + 1) {
        updateMultiplierLock();
        return;
    }
    int status = 0, version = 0, control = 0;
    if (!GetStatus(gCard, &status, &version, &control))
        return;
    const UInt32 s = UInt32(status);
    // The word is a toggle, so it goes out only while bit 0 of the settings word and the reported
    // state disagree. This stands before the unchanged check so that a link still wrong is tried
    // again.
    if (isBoxCard(gDeviceType[gCard]) && !(s & StatusWord::linkDown) &&
        bool(gRegisterValue[gCard] & 1) != bool(s & StatusWord::boxDisconnected))
        SendDisconnect();

    if (status == lastReg && version == lastReg2 && control == lastRegValue && TimeCode == lastTimeCode)
        return;
    lastReg = status;
    lastReg2 = version;
    lastRegValue = control;
    lastTimeCode = TimeCode;

    StatusText texts[kStatusTextCount];
    StatusTexts(gDeviceType[gCard], s, UInt32(version), UInt32(control), TimeCode, texts);
    for (const StatusText& t : texts)
        SetText(gMainWindow, t.id, t.text);
}

void ResetStatusPoll()
{
    // TimeCode is 0, so 0xFFFFFFFF alone makes the next comparison fail.
    lastReg = -1;
    lastReg2 = -1;
    lastRegValue = -1;
    lastTimeCode = 0xFFFFFFFF;
}
