// read_map_image on any file content: the image is replaced only by a whole image that fits,
// anything else leaves it as it was, and what is taken survives every entry operation the
// editor can apply without a byte written outside the image (AddressSanitizer watches the
// heap block; the checks below watch the rules).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "api/dos.h"
#include "dos/dos_boot.h"
#include "machine/machine.h"
#include "map_file.h"
#include "tempo_map.h"

namespace {

std::unique_ptr<vantor::Machine> machine;
std::filesystem::path folder;

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "map_image_fuzz: %s\n", what);
    std::abort();
}

// Every operation the editor has, on the first slots, the last ones and past the end.
void edit_everywhere() {
    const unsigned slots = entry_slots();
    for (unsigned n = 0; n <= slots + 1; n = (n == 24 && slots > 30) ? slots - 4 : n + 1) {
        const auto i = static_cast<std::uint16_t>(n);
        (void)entry_location(i);
        (void)entry_tempo(i);
        std::uint16_t at = 0;
        set_entry_location(i, 0x3FFF);
        (void)resort_entry(i, &at);
        set_entry_tempo(i, 250);
    }
    (void)stop_value(12);
    for (unsigned d = 0; d < 8; ++d) (void)user_digit(d, 9);
    (void)frame_format(3);
    (void)insert_entry(0);
    (void)insert_entry(static_cast<std::uint16_t>(entry_slots() - 1));
    (void)delete_entry(0);
    check(mapEnd + 1u < MAP_IMAGE_SIZE, "an edit moved the end past the image");
    check(mapImage[mapEnd] == MESSAGE_END && mapImage[mapEnd + 1] == IMAGE_END,
          "an edit overwrote the end marks");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/map-image-fuzz-XXXXXX";
    folder = ::mkdtemp(pattern);
    vantor::MachineConfig config;
    config.cards.clear();
    config.drives = {{'C', folder.string()}};
    dos_boot(config);
    machine = std::make_unique<vantor::Machine>(config, vantor::ClockKind::virtual_);
    if (!allocate_map_image()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (std::FILE* f = std::fopen((folder / "FUZZ.MAP").c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    fill_default_map();
    const std::vector<std::uint8_t> before(mapImage, mapImage + MAP_IMAGE_SIZE);

    const MapFileResult result = load_map_file("FUZZ.MAP");
    if (result != MAP_FILE_OK) {
        check(std::memcmp(before.data(), mapImage, MAP_IMAGE_SIZE) == 0 && mapEnd == 50,
              "a refused file changed the map");
        return 0;
    }
    const std::uint8_t* end = static_cast<const std::uint8_t*>(std::memchr(data, 0xFF, size));
    const std::size_t taken = end ? static_cast<std::size_t>(end - data) : size;
    check(mapEnd + 1u == taken && taken < MAP_IMAGE_SIZE, "mapEnd is not where the file ended");
    check(std::memcmp(mapImage, data, taken) == 0, "the image is not the file's bytes");
    check(mapImage[mapEnd] == MESSAGE_END && mapImage[mapEnd + 1] == IMAGE_END,
          "the end marks are missing");
    check(mapEnd >= TEMPO_MAP_AT + MIN_TEMPO_MAP_MESSAGE, "a map too short was taken");
    edit_everywhere();
    return 0;
}
