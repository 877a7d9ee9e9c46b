#pragma once
// sondrex-cli: runs the job that a source file's extension selects.
namespace sondrex {

int RunCli(int argc, char** argv);

}  // namespace sondrex
