#include "launcher/launcher.h"
#include "platform/win32/win32.h"

namespace launcher {

HostCommand::HostCommand(const std::wstring& executable)
    : arguments{executable}, line(L"\"" + executable + L"\"") {}

void AppendQuotedOption(HostCommand& command, std::wstring_view option, std::wstring_view value) {
  std::wstring argument(option);
  argument += L'=';
  argument += value;
  // Quotes and trailing backslashes in a value are escaped, so a folder name can never end the
  // argument early or run into the next one.
  command.line += L' ';
  command.line += win32::QuoteCommandLineArgument(argument);
  command.arguments.push_back(std::move(argument));
}

}  // namespace launcher
