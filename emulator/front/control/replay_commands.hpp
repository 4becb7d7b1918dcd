// Script commands a recorded run is replayed with (front/instruments/input_recorder), each an input at
// the moment the board has reached:
//   at TIME                        run until virtual time TIME (to the tick: 12.000015625s)
//   chatter KEY DURATION           KEY's contact chatters for DURATION and ends open; the script
//                                  goes on at once (bounce waits the chatter out)
//   clock YYYY-MM-DDTHH:MM:SS [NEXT-CARRY]
//                                  sets the real-time clock, its seconds next carrying at
//                                  NEXT-CARRY (a virtual time)
//   drop-typed                     the bytes typed that UART0 has not taken in yet are dropped
//                                  (a new client on the console)
//   poke ADDRESS HEX               the debugger's write of bytes (hex digits) at ADDRESS
//   set-register NAME VALUE        the debugger's write of r0..r12, sp, lr, pc, cpsr, spsr or a
//                                  mode's own register (sp_irq, lr_svc, r8_fiq, spsr_abt, ...)
#pragma once

#include "front/control/script.hpp"

namespace emu {

void add_replay_commands(ScriptRunner& runner);

}  // namespace emu
