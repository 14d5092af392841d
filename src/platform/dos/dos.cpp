// Temporary bodies while the DOS of the simulated PC is being written.
#include "platform/dos/dos.h"

#include "platform/pc/machine.h"

namespace dos {

struct Dos::Impl {};

Dos::Dos(pc::Machine& machine) : machine_(machine), impl_(new Impl) {}
Dos::~Dos() { delete impl_; }
std::string Dos::mount(char, const std::filesystem::path&, bool) { return {}; }
bool Dos::mounted(char) const { return false; }
int Dos::currentDrive() const { return 0; }
void Dos::selectDrive(int) {}
int Dos::getCurrentDirectory(int, char* buffer) { buffer[0] = 0; return 0; }
int Dos::changeDirectory(const char*) { return 1; }
int Dos::findFirst(const char*, uint8_t, FindRecord*) { return 2; }
int Dos::findNext(FindRecord*) { return 18; }
int Dos::openText(const char*) { return -1; }
int Dos::readLine(int, char* buffer, int) { buffer[0] = 0; return 0; }
int32_t Dos::tell(int) { return 0; }
void Dos::seek(int, int32_t) {}
void Dos::close(int) {}
int Dos::openFileCount() const { return 0; }
int Dos::runCommandLine(const std::string& line) { machine_.trace("command " + line); return 1; }
int Dos::spawn(const std::string& path, const std::string&) { machine_.trace("run " + path); return -1; }
int Dos::exec(const std::string& path, const std::string&) { machine_.trace("exec " + path); return -1; }
std::filesystem::path Dos::hostPath(const std::string&, bool) { return {}; }

}  // namespace dos
