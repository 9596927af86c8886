#pragma once
// The three firmware images the tool can write into the module. Opaque bytes, sent unchanged;
// they come from src/resources/firmware/{standard,quick,custom}.bin, embedded by the build
// (cmake/embed_binary.cmake), so replacing an image means replacing its file and rebuilding.

#include <cstdint>

constexpr int Firmware_Image_Size = 8192;

extern const uint8_t Standard_Firmware_Image[Firmware_Image_Size];
extern const uint8_t Quick_Firmware_Image[Firmware_Image_Size];
extern const uint8_t Custom_Firmware_Image[Firmware_Image_Size];
