/*
 * Builds the Station_Job values a run gives its stations: a fixed table of firmware images, their
 * names in table order, a configuration job, and a firmware job found by image name.
 */
#include "stations/station_job.h"

#include "engine/engine.h"
#include "protocol/firmware_transfer.h"

const std::vector<Firmware_Variant>& Firmware_Variants()
{
    // The names of the images' files (src/resources/firmware); the custom image's version is
    // the one its dialog accepts.
    static const std::vector<Firmware_Variant> variants = {
        {"standard", START_STANDARD_FIRMWARE, 0},
        {"quick", START_QUICK_FIRMWARE, 0},
        {"custom", START_CUSTOM_FIRMWARE, p8::CUSTOM_FIRMWARE_VERSION},
    };
    return variants;
}

std::vector<std::string> Firmware_Variant_Names()
{
    std::vector<std::string> names;
    for (const Firmware_Variant& variant : Firmware_Variants())
        names.push_back(variant.name);
    return names;
}

Station_Job Write_Config_Job(const Profile& config, bool verify)
{
    Station_Job job;
    job.command = WRITE_CONFIG_COMMAND;
    job.start = START_WRITE_CONFIGS;
    // A configuration job leaves variant empty and custom_version 0; only meant and verify carry
    // its content.
    job.meant = config;
    job.verify = verify;
    return job;
}

std::optional<Station_Job> Firmware_Job(const std::string& variant)
{
    // The match is an exact string comparison, so a name in another case or with spaces finds
    // nothing and gives std::nullopt, which the caller must check.
    for (const Firmware_Variant& v : Firmware_Variants())
        if (variant == v.name)
        {
            Station_Job job;
            job.command = FIRMWARE_COMMAND;
            job.variant = v.name;
            job.start = v.start;
            job.custom_version = v.custom_version;
            return job;
        }
    return std::nullopt;
}
