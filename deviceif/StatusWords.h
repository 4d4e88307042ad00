#pragma once
// The three words of ReadStatus (status, version, control), the card types
// and the speed modes. Rates are given in Hz; 0 means the word names none.
#include <cstdint>

// Card type. Values outside the list come from the meter block unchanged.
enum DeviceType : int32_t {
    kLumaport = 0,
    kQuadrabox = 1,
    k4810 = 2,
    k4830 = 3,
    kZef = 4,
};

enum SpeedMode : int32_t {
    kSingleSpeed = 0, // 32..48 kHz
    kDoubleSpeed = 1, // 64..96 kHz
    kQuadSpeed = 2,   // 128..192 kHz
};

// A lock bit alone means locked; with its sync bit, in sync.
struct StatusWord {
    static constexpr uint32_t adat3Lock = 1u << 1; // on a 4830 also part of the SPDIF rate
    static constexpr uint32_t adat2Lock = 1u << 2; // on a 4830 with word clock: reference at 4x
    static constexpr uint32_t adat1Lock = 1u << 3;
    static constexpr uint32_t spdifSync = 1u << 4;
    static constexpr uint32_t tcLock = 1u << 5;
    static constexpr uint32_t adat3Sync = 1u << 16;
    static constexpr uint32_t adat2Sync = 1u << 17;
    static constexpr uint32_t adat1Sync = 1u << 18;
    static constexpr uint32_t linkError = 1u << 20; // only meaningful while linkDown is set
    static constexpr uint32_t linkDown = 1u << 21;  // every other field is then void
    static constexpr uint32_t spdifRate = 0x01C00000; // code 0..7 in bits 22..24
    static constexpr uint32_t spdifNoLock = 1u << 25;
    static constexpr uint32_t tcSync = 1u << 27;
    static constexpr uint32_t upperOutputsAbsent = 1u << 28; // 4830: playbacks/outputs 12..15 absent
    static constexpr uint32_t boxDisconnected = 1u << 29;    // box cards; 4830: inputs 12..15 absent
};

struct VersionWord {
    static constexpr uint32_t modelQuadrabox = 1u << 1;
    static constexpr uint32_t modelZef = 1u << 2;
    static constexpr uint32_t wcLock = 1u << 3;
    static constexpr uint32_t wcSync = 1u << 4;
    static constexpr uint32_t refRate = 0xE0; // 0: no reference (clock master); 0xE0: no valid rate
    static constexpr uint32_t syncRef = 0x700;
};

// Values of the syncRef field.
enum SyncReference : uint32_t {
    kSyncAdat1 = 0x000,
    kSyncAdat2 = 0x100,
    kSyncAdat3 = 0x200,
    kSyncSpdif = 0x300,
    kSyncWordClock = 0x400,
    kSyncAdatSync = 0x500,
};

struct ControlWord {
    static constexpr uint32_t ddsMultiplierLock = 1u << 0;
    static constexpr uint32_t clockMaster = 1u << 4;
    static constexpr uint32_t baseRate = 0xC0;
    static constexpr uint32_t doubleSpeed = 1u << 8;
    static constexpr uint32_t quadSpeed = 1u << 31;
    static constexpr uint32_t internalRate = 0x800001C0; // base rate with both speed bits
};

// The firmware revision: the upper half of version, signed.
int32_t revision(uint32_t version);

// The card-type rule applied to version right after a card is opened.
DeviceType deviceTypeFromVersion(uint32_t version);

// Types 0, 1 and 4: a PCI card with an external I/O box.
bool isBoxCard(int32_t type);
// Types 2 and 3: no box.
bool isSelfContainedCard(int32_t type);

// The box-link rule: linkDown clear and, unless the card has no box,
// boxDisconnected clear too.
bool boxLinked(uint32_t status, int32_t type);

// The spdifRate code, 0..7.
uint32_t spdifRateCode(uint32_t status);
// SPDIF input rate; 0 while spdifNoLock is set or the code names none. The
// 4830 carries its quad-speed rates in the code together with bit 1.
uint32_t spdifRateHz(uint32_t status, int32_t type);

// Rate of the sync reference; 0 for no reference or no valid rate.
uint32_t refRateHz(uint32_t version);

// The internal rate from control AND internalRate; 0 for any unlisted value.
uint32_t internalRateHz(uint32_t control);
