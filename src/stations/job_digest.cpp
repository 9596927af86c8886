#include "stations/job_digest.h"

#include "engine/engine.h"
#include "platform/digest.h"
#include "protocol/config_block.h"
#include "protocol/firmware_images.h"

std::string Job_Digest(const Station_Job& job)
{
    if (job.meant)
    {
        // The bytes a write sets are the same whatever the module held before: the rest of
        // each copy is the module's own (and its check sum follows from it).
        Config_Block copy_1{};
        Config_Block copy_2{};
        Merge_Parameters(Config_Parameters_Of(*job.meant), copy_1, copy_2);
        return Sha256_Hex(copy_1.data(), CONFIG_KEPT_FIRST);
    }
    switch (job.start)
    {
    case START_STANDARD_FIRMWARE: return Sha256_Hex(Standard_Firmware_Image, Firmware_Image_Size);
    case START_QUICK_FIRMWARE: return Sha256_Hex(Quick_Firmware_Image, Firmware_Image_Size);
    case START_CUSTOM_FIRMWARE: return Sha256_Hex(Custom_Firmware_Image, Firmware_Image_Size);
    default: return std::string();
    }
}
