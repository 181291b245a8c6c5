#include "HelpFormatter.h"

#include "Output.h"

#include "platform/Terminal.h"

#include <algorithm>
#include <sstream>

namespace cli {

namespace {

// A line wider than the width, broken before each word that would pass it; the spaces between
// words stay as they were, except where a line is broken.
void WrapLine(std::string_view line, std::size_t width, std::string& out) {
    const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    std::string current(line.substr(0, indent));
    bool hasWord = false;
    std::size_t at = indent;
    std::size_t gapFrom = at; // where the spaces before the word at `at` begin
    while (at < line.size()) {
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos)
            end = line.size();
        const std::string_view gap = line.substr(gapFrom, at - gapFrom);
        const std::string_view word = line.substr(at, end - at);
        if (hasWord && DisplayWidth(current) + gap.size() + DisplayWidth(word) > width) {
            out += current;
            out += '\n';
            current.assign(indent, ' ');
        } else if (hasWord) {
            current += gap;
        }
        current += word;
        hasWord = true;
        gapFrom = end;
        at = line.find_first_not_of(' ', end);
        if (at == std::string_view::npos)
            break;
    }
    out += current;
}

} // namespace

std::string WrapLines(std::string_view text, std::size_t width) {
    std::string out;
    for (std::size_t start = 0;;) {
        std::size_t end = text.find('\n', start);
        const std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (DisplayWidth(line) > width)
            WrapLine(line, width, out);
        else
            out += line;
        if (end == std::string_view::npos)
            return out;
        out += '\n';
        start = end + 1;
    }
}

std::string Reflowed(std::string_view text) {
    auto indentOf = [](std::string_view line) {
        return std::min(line.find_first_not_of(' '), line.size());
    };
    std::string out;
    std::size_t indent = 0; // of the paragraph the line belongs to
    bool joined = false;    // the line continues the one before
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            return out.append(text.substr(start));
        const std::string_view line = text.substr(start, end - start);
        const std::size_t nextEnd = text.find('\n', end + 1);
        const std::string_view next =
            text.substr(end + 1, nextEnd == std::string_view::npos ? std::string_view::npos
                                                                   : nextEnd - end - 1);
        out.append(line);
        if (!joined)
            indent = indentOf(line);
        // An item's continuation has the item's indentation.
        joined = !line.empty() && line.back() != '.' && indentOf(next) < next.size() &&
                 indentOf(next) == indent;
        out += joined ? ' ' : '\n';
        start = end + 1 + (joined ? indent : 0);
    }
}

namespace {

// The terminal's width; 0 (nothing wrapped) when standard output is none, so that help read by
// programs, the manual page among them, stays as written.
std::size_t TerminalWidth() {
    const int columns = platform::OutputTerminalColumns();
    return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

bool Fits(std::string_view text, std::size_t width) {
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        if (DisplayWidth(text.substr(start, end - start)) > width)
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

// Text for a column of `width`: as written when it fits (or width is 0), else wrapped.
std::string Fitted(const std::string& text, std::size_t width) {
    return width == 0 || Fits(text, width) ? text : WrapLines(text, width);
}

} // namespace

std::size_t HelpFormatter::DescriptionWidth() const {
    constexpr std::size_t kLeast = 20;
    const std::size_t width = TerminalWidth();
    if (width == 0)
        return 0;
    return width > column_width_ + kLeast ? width - column_width_ : kLeast;
}

std::string HelpFormatter::make_option_desc(const CLI::Option* opt) const {
    return Fitted(opt->get_description(), DescriptionWidth());
}

std::string HelpFormatter::make_subcommand(const CLI::App* sub) const {
    std::stringstream out;
    CLI::detail::format_help(out, sub->get_display_name(true),
                             Fitted(sub->get_description(), DescriptionWidth()), column_width_);
    return out.str();
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
    return Fitted(CLI::Formatter::make_description(app), TerminalWidth());
}

// A footer too wide for the terminal is set again as paragraphs: its lines were broken for a
// wider page, so a break inside a sentence joins the lines before they are wrapped.
std::string HelpFormatter::make_footer(const CLI::App* app) const {
    const std::string footer = app->get_footer();
    if (footer.empty())
        return footer;
    const std::size_t width = TerminalWidth();
    if (width == 0 || Fits(footer, width))
        return footer + "\n";
    return WrapLines(Reflowed(footer), width) + "\n";
}

} // namespace cli
