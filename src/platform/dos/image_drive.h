// Drives on disk images: a FAT12, FAT16 or FAT32 volume of a raw image or of a fixed-size VHD,
// unpartitioned (a floppy, a superfloppy) or one partition of an MBR hard disk, primary or a
// logical drive of its extended partition. The
// volume is read and written through mtools, started with an argument vector; our own code only
// finds where the volume starts (the MBR and the VHD footer) and reads what the tools list.
//
// Nothing is ever half written: the first change of a DOS command goes into a copy of the image
// made in the image's own folder (a reflink where the file system offers one), and at the end of
// the command that copy is flushed and renamed over the image in one step; a command that fails
// to write leaves the image as it was. The image is locked while mounted, so that no second
// program, and no second mount, writes it at the same time.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos/drive_backend.h"

namespace dos {

struct ImageName {
    std::filesystem::path file;
    // 1-4 for that MBR partition, 5 on for the logical drives of an extended partition (numbered
    // as Linux numbers them); 0 for the volume itself or the first FAT partition
    int partition = 0;
    bool readOnly = false;
};

// "FILE.img", "FILE.img:2", "FILE.img:ro", "FILE.img:5:ro": the image and what follows it. True
// when what is left after the suffixes names a regular file (or anything that is not a directory
// when the suffixes were given), so that a folder named "x:ro" stays a folder.
bool parseImageName(const std::string& text, ImageName& wanted);

// The highest partition number a drive may name: the four primary ones and the logical drives.
constexpr int HIGHEST_PARTITION = 4 + 128;

// The largest volume a FAT file system can describe: 2^32 sectors of 512 bytes.
constexpr uint64_t LARGEST_FAT_VOLUME = uint64_t{1} << 41;

// Opens the volume, locks the image and reads its directory tree. Nullptr with a one-line
// message in error when it cannot be mounted (no FAT volume, a damaged boot sector, a dynamic
// VHD, an image in use, an image that may not be written unless mounted read-only).
std::shared_ptr<DriveBackend> openImageDrive(const ImageName& wanted, std::string& error);

// Where the volume of an image starts and how many bytes of the file belong to the disk (a VHD's
// footer excluded). "" on success, else why the image cannot be mounted (without the image's name).
struct VolumeLocation {
    uint64_t offset = 0;
    uint64_t diskBytes = 0;
    uint64_t clusterBytes = 0;  // from the boot sector; 0 when it has no BIOS parameter block
};
std::string locateVolume(int fd, uint64_t fileSize, int partition, VolumeLocation& out);

}  // namespace dos
