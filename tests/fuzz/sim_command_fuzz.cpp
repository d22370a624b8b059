// Whatever bytes a client writes to the simulated receiver: line assembly,
// sentence splitting and command parsing must take them all.
#include <cstddef>
#include <cstdint>

#include "receiver/receiver_protocol.h"
#include "sim/line_assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sim::LineAssembler assembler;
    const kvSReceiverProtocol& protocol = BeaconReceiverProtocol();
    assembler.Feed(reinterpret_cast<const char*>(data), size, [&](std::string_view line) {
        kvSReceiverCommand command;
        if (ParseReceiverCommand(protocol, line, command) && command.kind == kvECommandKind::kTune) {
            if (command.statusInterval < 0 || command.statusInterval > static_cast<int>(protocol.maxStatusInterval))
                __builtin_trap();
        }
    });
    return 0;
}
