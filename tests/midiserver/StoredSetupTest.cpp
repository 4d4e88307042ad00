/*
 * Checks a stored MIDI setup on its way from JSON to device descriptions, into the live setup and
 * back, and to and from its file. The live setup belongs to the whole process, so the test that
 * restores a device clears it before and after. The file tests each work in a temporary folder
 * named after the process id and remove it at the end. One sample device with two ports serves as
 * the reference they compare against.
 */
#include "midiserver/StoredSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nlohmann::json;
using tw::coremidi::DeviceInfo;

// A made-up value with no driver behind it: restoreDevice files the device under it and
// MIDIGetDriverDeviceList finds it again by the same value.
const MIDIDriverRef kDriver = reinterpret_cast<MIDIDriverRef>(uintptr_t(0x1000));

// Has no "capture" or "playback" keys, so a test that compares toJson's result with it has to
// remove those first.
json storedLumaport()
{
    return json::parse(R"js({"devices":[{"properties":{"name":"TVAX Lumaport (Studio)","manufacturer":"Orv",
        "model":"TVAX Lumaport (Studio)","Device Type":"TVAX Lumaport (Studio)"},
        "entities":[{"name":"Port 1","embedded":false,"sources":1,"destinations":1},
                    {"name":"Port 2","embedded":false,"sources":1,"destinations":1}]}]})js");
}

// toJson calls this for an entity's pair of port names; with it the test needs no JACK ports.
auto noPorts = [](const tw::coremidi::EntityInfo&) { return std::make_pair(std::string(), std::string()); };

TEST(StoredSetup, RestoredDevicesComeBackAsStored)
{
    // A device left in the setup by another test would upset both the count of 1 and the JSON
    // comparison below.
    tw::coremidi::clearSetup();
    std::vector<DeviceInfo> devices;
    std::string error;
    ASSERT_TRUE(StoredSetup::fromJson(storedLumaport(), devices, error)) << error;
    ASSERT_EQ(devices.size(), 1u);
    tw::coremidi::restoreDevice(kDriver, devices[0]);

    MIDIDeviceListRef list = MIDIGetDriverDeviceList(kDriver);
    ASSERT_EQ(MIDIDeviceListGetNumberOfDevices(list), 1u);
    MIDIDeviceRef device = MIDIDeviceListGetDevice(list, 0);
    // Disposing of the list leaves its devices alone: they belong to the setup, so the reference
    // taken from it is still used below.
    MIDIDeviceListDispose(list);
    CFStringRef type = nullptr;
    ASSERT_EQ(MIDIObjectGetStringProperty(device, CFSTR("Device Type"), &type), noErr);
    EXPECT_EQ(tw::utf8(type), "TVAX Lumaport (Studio)");
    // The property call hands over a string that the caller owns and must release.
    CFRelease(type);
    ASSERT_EQ(MIDIDeviceGetNumberOfEntities(device), 2u);
    MIDIEntityRef second = MIDIDeviceGetEntity(device, 1);
    EXPECT_EQ(MIDIEntityGetNumberOfSources(second), 1u);
    CFStringRef name = nullptr;
    // The JSON names only the entity, yet its destination answers with "Port 2": an endpoint goes
    // by its entity's name.
    ASSERT_EQ(MIDIObjectGetStringProperty(MIDIEntityGetDestination(second, 0), kMIDIPropertyName, &name), noErr);
    EXPECT_EQ(tw::utf8(name), "Port 2");
    CFRelease(name);

    json again = StoredSetup::toJson(tw::coremidi::setupDevices(), noPorts);
    // The two port names come from the callback rather than from the stored device; without them
    // the result must equal the sample exactly, key for key.
    for (auto& entity : again["devices"][0]["entities"]) {
        entity.erase("capture");
        entity.erase("playback");
    }
    EXPECT_EQ(again, storedLumaport());
    tw::coremidi::clearSetup();
}

TEST(StoredSetup, MalformedSetupsAreRefused)
{
    // Each text is valid JSON with one thing wrong, so the refusal is fromJson's and not the
    // parser's: no object at the top, devices not a list, a device that is a number, a name that
    // is a number, a negative count, a count far too large, an entity without a name.
    for (const char* text : {R"([])", R"({"devices":{}})", R"({"devices":[1]})",
                             R"({"devices":[{"properties":{"name":7},"entities":[]}]})",
                             R"({"devices":[{"properties":{},"entities":[{"name":"Port 1","sources":-1,"destinations":1}]}]})",
                             R"({"devices":[{"properties":{},"entities":[{"name":"Port 1","sources":100000,"destinations":1}]}]})",
                             R"({"devices":[{"properties":{},"entities":[{"sources":1,"destinations":1}]}]})"}) {
        std::vector<DeviceInfo> devices;
        std::string error;
        EXPECT_FALSE(StoredSetup::fromJson(json::parse(text), devices, error)) << text;
        EXPECT_FALSE(error.empty());
        // A refusal leaves no device behind that a caller could restore by mistake.
        EXPECT_TRUE(devices.empty());
    }
}

TEST(StoredSetup, FilesRoundTripAndAMissingFileIsEmpty)
{
    const auto folder = std::filesystem::temp_directory_path() / ("tw-setup-" + std::to_string(getpid()));
    // Neither the folder nor "sub" exists yet, so save() has to create the parents as well as the
    // file.
    const std::string path = (folder / "sub" / "setup.json").string();
    json stored;
    std::string error;
    // A missing file is a state of its own, not an error: the caller gets a valid setup with an
    // empty device list.
    ASSERT_EQ(StoredSetup::load(path, stored, error), StoredSetup::Loaded::Missing) << error;
    EXPECT_EQ(stored, json({{"devices", json::array()}}));
    ASSERT_TRUE(StoredSetup::save(path, storedLumaport(), error)) << error;
    ASSERT_EQ(StoredSetup::load(path, stored, error), StoredSetup::Loaded::Read) << error;
    EXPECT_EQ(stored, storedLumaport());
    // Twenty bytes end in the middle of the first device, as after a write that was cut short;
    // that must not pass for an empty or missing setup.
    std::filesystem::resize_file(path, 20);
    EXPECT_EQ(StoredSetup::load(path, stored, error), StoredSetup::Loaded::Unusable);
    std::filesystem::remove_all(folder);
}

// In place of the setup: what is not a regular file is refused, not waited
// on; what is too large is not read.
TEST(StoredSetup, WhatIsNoFileOfOursIsUnusable)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tw-setup-odd-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // The makers are void functions because ASSERT_EQ returns from the function it stands in; a
    // failed mkfifo therefore ends its lambda, not the test. The last one writes 4,194,305 bytes,
    // one more than 4 MB.
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> cases = {
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
        {"over 4 MB", [](const fs::path& f) { std::ofstream(f) << std::string((4 << 20) + 1, ' '); }},
    };
    for (const auto& [name, make] : cases) {
        const fs::path path = folder / name;
        make(path);
        json stored;
        std::string error;
        EXPECT_EQ(StoredSetup::load(path.string(), stored, error), StoredSetup::Loaded::Unusable) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    fs::remove_all(folder);
}

TEST(StoredSetup, AFailedSaveLeavesNoPieceBehind)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tw-setup-fail-" + std::to_string(getpid()));
    fs::create_directories(folder / "setup.json"); // a folder the new file cannot replace
    std::string error;
    EXPECT_FALSE(StoredSetup::save((folder / "setup.json").string(), storedLumaport(), error));
    EXPECT_NE(error.find("cannot save the setup to"), std::string::npos) << error;
    // The one entry is the "setup.json" folder itself; a temporary file left over from the failed
    // save would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

// --list prints what the setup holds, however much else a hand-edited file carries.
TEST(StoredSetup, TheListingHoldsOnlyWhatTheSetupIs)
{
    json stored = storedLumaport();
    json deep = json::array();
    // Each turn wraps the value in one more array, so it ends 2001 levels deep.
    for (int i = 0; i < 2000; ++i)
        deep = json::array({std::move(deep)});
    stored["extra"] = deep;
    stored["devices"][0]["extra"] = "x";
    stored["devices"][0]["entities"][0]["capture"] = "TVAX Lumaport (Studio) Port 1 capture";
    stored["devices"][0]["entities"][1]["notes"] = json::object({{"deep", deep}});
    std::vector<DeviceInfo> devices;
    std::string error;
    ASSERT_TRUE(StoredSetup::fromJson(stored, devices, error)) << error;
    // Of the added keys only "capture" is part of a setup; "extra" and "notes" must go, at the
    // top, in a device and in an entity alike.
    json expected = storedLumaport();
    expected["devices"][0]["entities"][0]["capture"] = "TVAX Lumaport (Studio) Port 1 capture";
    EXPECT_EQ(StoredSetup::listing(stored), expected);
}

} // namespace
