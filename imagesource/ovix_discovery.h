#pragma once

// Camera discovery: the connected cameras of the camera stack, refreshed on demand, and the
// handler told of every refresh.

#include <functional>
#include <vector>

#include "helper/device_id.h"

namespace zor_imagesource {

// Initialises GStreamer (warnings and errors only) and the camera discovery. Without the camera
// stack it logs the fact and returns: the program goes on without cameras.
void init_camera_lib(int argc, char** argv);

// The connected cameras, freshly probed, named "model - type" with their serial. Throws
// "GStreamer is not initialized!" before init_camera_lib; empty without the camera stack.
std::vector<DeviceID> availableVideoCaptureDevice();

// The same probe for opening a camera by name: without the camera stack it throws that fact
// instead of answering with no cameras.
std::vector<DeviceID> probe_cameras();

// Called with the new list after every refresh, on the refreshing thread, under the list lock.
void set_device_list_changed_handler(std::function<void(std::vector<DeviceID>)> handler);

} // namespace zor_imagesource
