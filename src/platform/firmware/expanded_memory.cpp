/*
 * Answers interrupt 67h from a state fixed at construction, and puts the vector and device name
 * into memory so that programs can detect the manager.
 */
#include "platform/firmware/expanded_memory.h"

#include "platform/pc/memory_map.h"

namespace pc {

namespace {

constexpr uint8_t GET_PAGE_COUNTS = 0x42;
constexpr uint8_t FUNCTION_NOT_SUPPORTED = 0x84;

}  // namespace

ExpandedMemoryManager::ExpandedMemoryManager(bool installed, uint8_t status, uint16_t pages) {
    state_.installed = installed;
    state_.status = status;
    state_.totalPages = pages;
    // The settings give the total; the manager reports half of it free.
    state_.freePages = static_cast<uint16_t>(pages / 2);
}

void ExpandedMemoryManager::install(MemoryMap& memory) const {
    if (!state_.installed) return;
    memory.setVector(0x67, SEGMENT, 0x0000);
    // Eight bytes go to D000h * 16 + 0Ah = D000Ah, without the terminating NUL.
    memory.store(SEGMENT * 16u + NAME_OFFSET, DEVICE_NAME, sizeof DEVICE_NAME - 1);
}

void ExpandedMemoryManager::interrupt67(Registers& r) {
    if (!state_.installed) return;
    if (r.ah() == GET_PAGE_COUNTS) {
        r.setAh(state_.status);
        // With any other status BX and DX keep the caller's values.
        if (state_.status == 0) {
            r.bx = state_.freePages;
            r.dx = state_.totalPages;
        }
    } else {
        r.setAh(FUNCTION_NOT_SUPPORTED);
    }
}

}  // namespace pc
