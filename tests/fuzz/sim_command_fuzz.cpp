// Whatever bytes a client writes to the simulated receiver: line assembly,
// sentence splitting and command parsing must take them all.
#include <cstddef>
#include <cstdint>

#include "sim/line_assembler.h"
#include "sim/receiver_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sim::LineAssembler assembler;
    assembler.Feed(reinterpret_cast<const char*>(data), size, [](std::string_view line) {
        sim::ReceiverCommand command;
        if (sim::ParseReceiverCommand(line, command) && command.kind == sim::ReceiverCommand::Kind::Tune) {
            if (command.statusInterval < 0 || command.statusInterval > sim::MaxStatusInterval()) __builtin_trap();
        }
        (void)sim::HasValidChecksum(line);
    });
    return 0;
}
