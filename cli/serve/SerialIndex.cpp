/*
 * Keeps, for each station and program, which rows of which daily log databases hold each serial
 * number. Refresh lists every program's log days and compares each file's size and modification
 * time with those recorded in the program's Day slots. It then builds a new map of Programs:
 * unchanged programs are shared by pointer, while changed ones are copied, lose their gone or
 * changed days through Forget and gain their new ones, read in parallel, through Add. Find and
 * Prefix read whichever map Current returns, so they never wait for a refresh.
 */
#include "serve/SerialIndex.h"

#include "platform/FileSystem.h"
#include "station/Programs.h"
#include "station/ReaderPool.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace cli::serve {

// Only the serials this day listed are visited, and each loses every Place of this day. The slot
// is then emptied, so its path becomes empty, which Refresh uses to skip free slots. It is queued
// for reuse rather than removed, so other days' Place numbers stay valid.
void SerialIndex::Program::Forget(std::uint32_t d) {
    Day& day = days[d];
    for (const std::string& sn : day.serials) {
        const auto found = bySerial.find(sn);
        if (found == bySerial.end())
            continue;
        std::erase_if(found->second, [&](const Place& p) { return p.day == d; });
        if (found->second.empty())
            bySerial.erase(found);
    }
    byPath.erase(day.day.path);
    day = Day{};
    free.push_back(d);
}

void SerialIndex::Program::Add(Day added, const st::HeaderDay& hd) {
    // A day that could not be read is kept without serial numbers until its file changes: the
    // problems page names it.
    std::uint32_t d;
    // Reusing a freed slot keeps days from growing each time a changed day file is read again.
    if (!free.empty()) {
        d = free.back();
        free.pop_back();
    } else {
        d = static_cast<std::uint32_t>(days.size());
        days.emplace_back();
    }
    Day& day = days[d];
    day = std::move(added);
    byPath[day.day.path] = d;
    const st::HeaderColumn* serial = nullptr;
    // The last column named SerialNo in any letter case is used; with none, the day is stored with
    // no serials.
    for (const st::HeaderColumn& c : hd.columns)
        if (platform::EqualAsciiNoCase(c.name, "SerialNo"))
            serial = &c;
    if (serial == nullptr)
        return;
    // Null cells are skipped. A serial's Places for this day are appended together, so a last
    // Place from another day marks its first row here: rows A, B, A put A and B into serials once
    // each and add three Places.
    for (std::uint32_t r = 0; r < hd.rows; ++r) {
        if (serial->null[r])
            continue;
        const std::string sn = serial->Text(r);
        auto& places = bySerial[sn];
        if (places.empty() || places.back().day != d)
            day.serials.push_back(sn);
        places.push_back({d, r});
    }
}

std::shared_ptr<const SerialIndex::Programs> SerialIndex::Current() const {
    const std::lock_guard lock(mutex_);
    return programs_;
}

void SerialIndex::Refresh(const std::vector<StationRef>& stations, int stationId,
                          st::HeaderDayCache& cache, unsigned jobs) {
    // Holding refresh_ for the whole run makes a second caller wait and then compare against the
    // map this one swapped in.
    const std::lock_guard refreshing(refresh_);
    const std::shared_ptr<const Programs> current = Current();
    auto next = std::make_shared<Programs>();
    bool changed = false;
    struct Todo {
        Program* program;
        Day day;
        std::shared_ptr<const st::CachedDay> read;
    };
    std::vector<Todo> todo;
    for (const StationRef& ref : stations) {
        const st::Station station{ref.root, stationId};
        for (const st::ProgramPlace& place : st::ProgramPlaces(station)) {
            if (!place.logFolder)
                continue;
            // The NUL between root and name keeps root "a" with program "bc" apart from root "ab"
            // with program "c".
            std::string key = ref.root;
            key += '\0';
            key += place.name;
            const auto known = current->find(key);
            const Program* had = known == current->end() ? nullptr : known->second.get();
            std::vector<Todo> own;                // the program's new and changed days
            std::unordered_set<std::string> kept; // its days indexed as they are now
            for (const st::LogDay& day : st::LogDays(station, place.name)) {
                platform::FileStamp stamp;
                // Only files whose names are dates and that can be stamped are indexed; a day
                // counts as unchanged only when both size and modification time match.
                if (!day.isDate || !platform::StampOf(day.path, stamp))
                    continue;
                if (had != nullptr) {
                    const auto at = had->byPath.find(day.path);
                    if (at != had->byPath.end() && had->days[at->second].size == stamp.size &&
                        had->days[at->second].mtimeUs == stamp.mtimeUs) {
                        kept.insert(day.path);
                        continue;
                    }
                }
                own.push_back({nullptr, Day{day, stamp.size, stamp.mtimeUs, {}}, nullptr});
            }
            // Shared untouched only when nothing is new or changed, every indexed path was seen
            // again, and the station still has the same name, which every Hit carries.
            if (had != nullptr && own.empty() && kept.size() == had->byPath.size() &&
                had->station.name == ref.name) {
                next->emplace(std::move(key), known->second); // as it was
                continue;
            }
            changed = true;
            // Copied rather than edited, because the old Program may still be read by a lookup on
            // the current map.
            auto program =
                had != nullptr ? std::make_shared<Program>(*had) : std::make_shared<Program>();
            program->station = ref;
            program->name = place.name;
            // Days gone, and changed ones (read again below).
            for (std::uint32_t d = 0; d < program->days.size(); ++d)
                if (!program->days[d].day.path.empty() && !kept.contains(program->days[d].day.path))
                    program->Forget(d);
            for (Todo& t : own) {
                t.program = program.get();
                todo.push_back(std::move(t));
            }
            next->emplace(std::move(key), std::move(program));
        }
    }
    // With changed false every program was shared as it was, and an equal count also rules out a
    // program that disappeared.
    if (!changed && next->size() == current->size())
        return; // nothing new, nothing gone

    // The new and changed days, read by the process's readers outside every lock of the index.
    {
        st::TaskGroup readers(jobs);
        for (Todo& t : todo)
            readers.Run([&t, &cache, stationId] {
                t.read = st::ReadCachedDay({t.program->station.root, stationId}, t.day.day, cache,
                                           st::Access::Read);
            });
        readers.Wait();
    }
    for (Todo& t : todo) {
        const st::HeaderDay& read = t.read->day;
        t.program->Add(std::move(t.day), read);
    }
    // Only the pointer swap needs mutex_; lookups holding the old map keep it alive.
    std::shared_ptr<const Programs> built = std::move(next);
    const std::lock_guard lock(mutex_);
    programs_ = std::move(built);
}

std::vector<SerialIndex::Hit> SerialIndex::Find(std::string_view serialNo) const {
    const std::shared_ptr<const Programs> programs = Current();
    std::vector<Hit> hits;
    for (const auto& [key, program] : *programs) {
        const auto found = program->bySerial.find(serialNo);
        if (found == program->bySerial.end())
            continue;
        for (const Place& p : found->second)
            hits.push_back({program->station, program->name, program->days[p.day].day, p.row});
    }
    return hits;
}

std::vector<std::string> SerialIndex::Prefix(std::string_view prefix, std::size_t max,
                                             bool& more) const {
    const std::shared_ptr<const Programs> programs = Current();
    // The first max + 1 of each program: the first max + 1 of all are among them.
    std::set<std::string, std::less<>> first;
    for (const auto& [key, program] : *programs) {
        // taken <= max lets up to max + 1 per program through, so more can be set, and the set
        // drops serials found in several programs. With max 2, programs holding A1, A2, A3 and A0
        // give A0, A1 and more true.
        std::size_t taken = 0;
        for (auto it = program->bySerial.lower_bound(prefix);
             it != program->bySerial.end() && taken <= max &&
             it->first.compare(0, prefix.size(), prefix) == 0;
             ++it, ++taken)
            first.insert(it->first);
    }
    more = first.size() > max;
    std::vector<std::string> out;
    for (const std::string& sn : first) {
        if (out.size() == max)
            break;
        out.push_back(sn);
    }
    return out;
}

} // namespace cli::serve
