// The `kiv` process's standard streams, as every verb uses them.
//
// Standard output carries a verb's document (a catalogue, a reply, a
// ledger), and a document that did not arrive whole is a failure: every
// verb writes it through WriteStandardOutput, which writes every byte,
// flushes and asks the descriptor for a deferred write error, and raises
// kiv::Error (kInputOutput, "standard output could not be written: No space
// left on device") when any of that fails. Nothing a verb says after its
// document ("appended", a report line, a gate line) is said then.
//
// Standard error carries messages and progress lines, which are not the
// verb's result: a line that cannot be written (a pipe whose reader went
// away, a full disk) is dropped and the run goes on, with the same
// documents, files and exit status.
//
// So that both hold, TakeStandardStreams runs first in main: SIGPIPE is
// ignored (a write to a pipe nobody reads is then the error EPIPE, which
// standard output reports and standard error drops, rather than the end of
// the process), and each of standard input, output and error that the
// process was started without (`>&-`) is held by /dev/null opened the wrong
// way round, so that it still fails as a closed stream does and no file a
// verb opens later takes its number (a temporary output file opened as
// descriptor 1 would receive the document, one opened as 2 the messages).
// Not thread-safe: called from the thread that runs the verb.
#ifndef KIV_CLI_STANDARD_STREAMS_H
#define KIV_CLI_STANDARD_STREAMS_H

#include <string_view>

namespace kiv_cli {

// Ignores SIGPIPE and holds standard streams the process lacks, as above.
void TakeStandardStreams();

// Writes `text` to standard output as described above; kiv::Error
// (kInputOutput) when it did not all arrive.
void WriteStandardOutput(std::string_view text);

// Closes standard output once the verb is done (the usage `--help` prints
// goes there through stdio) and gives the verb's exit status, or kExitUsage
// having said on standard error "kiv <verb>: standard output could not be
// written: <reason>" ("kiv: ..." for an empty `verb`) when what the process
// wrote there did not all arrive and no write had said so already.
int CloseStandardOutput(std::string_view verb, int status);

}  // namespace kiv_cli

#endif  // KIV_CLI_STANDARD_STREAMS_H
