#pragma once
// A driver bundle: a folder with the driver's shared object and Info.json,
// which names the library, its factory functions by identifier and the
// factories that make each plug-in type.
#include "coremidi/MIDIDriver.h"

#include <string>

class DriverBundle {
public:
    DriverBundle() = default;
    ~DriverBundle();
    DriverBundle(const DriverBundle&) = delete;
    DriverBundle& operator=(const DriverBundle&) = delete;

    // Loads the library and makes the MIDI driver through its factory.
    bool load(const std::string& folder, std::string& error);
    MIDIDriverRef driver() const { return driver_; }
    // Releases the driver. The library stays loaded until the server exits:
    // a driver's threads may outlive the driver object.
    void release();

private:
    void* library_ = nullptr;
    MIDIDriverRef driver_ = nullptr;
};
