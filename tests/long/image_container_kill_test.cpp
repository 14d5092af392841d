// kill -9 at moments spread over a copy procedure into a qcow2 and a VDI disk: the disk is the
// one before or the one after, qemu-img check finds it clean, at most one working file stands
// beside it, and the next mount removes that.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/dos/image_drive.h"
#include "support/containers.h"
#include "support/install_fixture.h"

namespace fs = std::filesystem;
using namespace test_images;
using testing_support::freshDir;

TEST(imageContainer, kill_9_during_a_copy_leaves_the_disk_before_or_after_it) {
    SKIP_WITHOUT_QEMU();
    const int rounds = 8;  // for each of qcow2 and VDI
    using namespace install_fixture;
    const std::string first(3u << 20, 'p'), second(3u << 20, 'q');
    const fs::path disk = makeDisk({{"WP/T28X6GR.WPD", first}, {"WP/T2800GR.WPD", second}});
    const fs::path work = freshDir("-run");
    std::ofstream(work / "script.txt") << WORDPERFECT_50.keys + "type C:\\T\nkey enter\nkey esc\n";
    std::mt19937 random(2468);
    for (const Format* f : {&FORMATS[0], &FORMATS[2]}) {
        const fs::path dir = freshDir(std::string("-kill-") + f->name);
        const fs::path pristine = container(dir, *f);
        {
            const Image raw = rawOf(pristine, 1);
            ASSERT_EQ(tool({"mmd", "-i", raw.at(), "::/T"}).status, 0);
            ASSERT_EQ(
                tool({"qemu-img", "convert", "-n", "-f", "raw", "-O", f->writeAs, raw.file.string(), pristine.string()})
                    .status,
                0);
            fs::remove(raw.file);
        }
        const fs::path file = dir / "run.img";
        int before = 0, after = 0;
        // The kills fall anywhere in a whole run's time (measured with the first round left alone) and a
        // little after it.
        int64_t span = 0;
        for (int round = -1; round < rounds; ++round) {
            SCOPED_TRACE(std::string(f->name) + " round " + std::to_string(round));
            fs::copy_file(pristine, file, fs::copy_options::overwrite_existing);
            const auto started = std::chrono::steady_clock::now();
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (::chdir(work.c_str()) != 0) _exit(126);
                int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
                std::string c = "C=" + file.string() + ":1";
                execl(TORV2UTIL_PATH, TORV2UTIL_PATH, "--no-config", "--headless", "--script", "script.txt", "--disk",
                      disk.c_str(), "--drive", c.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            if (round >= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(random() % (span + span / 4 + 1)));
                ::kill(pid, SIGKILL);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (round < 0) {
                span = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                           .count();
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                continue;
            }
            int leftovers = 0;
            for (const auto& e : fs::directory_iterator(dir)) leftovers += e.path().filename().string()[0] == '.';
            EXPECT_LE(leftovers, 1);
            EXPECT_TRUE(checkClean(file));
            const Image raw = rawOf(file, 1);
            EXPECT_EQ(fsckProblems(raw), "");
            const std::string a = fileIn(raw, "/T/T28X6GR.WPD"), b = fileIn(raw, "/T/T2800GR.WPD");
            const bool none = a == "<missing>" && b == "<missing>", both = a == first && b == second;
            EXPECT_TRUE(none || both) << a.size() << " " << b.size();
            before += none;
            after += both;
            fs::remove(raw.file);
            // The next mount takes the working file a killed run left.
            dos::ImageName again;
            ASSERT_TRUE(dos::parseImageName(file.string() + ":1", again));
            std::string problem;
            EXPECT_NE(dos::openImageDrive(again, problem), nullptr) << problem;
            for (const auto& e : fs::directory_iterator(dir))
                EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        }
        std::printf("%s: %d kills before the copy, %d after it\n", f->name, before, after);
    }
}
