// Help fitted to the terminal: descriptions and footers wider than it are wrapped at spaces, so
// that the help of every command fits a terminal of 80 columns.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

// The text with each line longer than `width` columns broken at spaces; a continuation keeps the
// indentation of the line it continues. A word longer than the width stays whole.
std::string WrapLines(std::string_view text, std::size_t width);

// The text with each line break inside a sentence made a space: a break stays where the line
// before ends a sentence ('.'), and where the next line is empty or indented otherwise.
std::string Reflowed(std::string_view text);

// On a terminal, what does not fit its width is wrapped; elsewhere help stays as written.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_desc(const CLI::Option* opt) const override;
    std::string make_subcommand(const CLI::App* sub) const override;
    std::string make_description(const CLI::App* app) const override;
    std::string make_footer(const CLI::App* app) const override;

private:
    std::size_t DescriptionWidth() const;
};

} // namespace cli
