/*
 * Creates a starter story from texts held in this code. runNewStory checks the arguments, the
 * target folder and the font first, then writes the entries of kFiles, and last has the pictures
 * drawn into the same folder. The texts refer to each other by character id, label, flag and
 * picture name, so a name changed in one has to change in the others. Any failure goes through
 * fail, which prints the reason and gives the exit status.
 */
#include "NewStory.h"

#include "art/ArtGenerator.h"
#include "art/Canvas.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace qh::story {

namespace {

namespace fs = std::filesystem;

// The steps the screens expect of every tutorial (the labels tutorial_progress1, Tutorial_2,
// Tprog1 and tutorial_end, then flag 109), then one character whose riddle ends the story.
constexpr const char* kTutorial = R"({
  "profile": {"name": "Wick", "scenario": "Tutorial", "cidx": 0, "proficon": "wick_icon.png",
              "age": "61", "profinfo": "Keeps the harbour light."},
  "body": [
    {"idx": 0, "message": "Hello {player_name}! I keep the harbour light here.", "wait": 1},
    {"idx": 1, "label": "tutorial_progress1", "message": "Shall I show you around?",
     "select": [{"reply": "Yes, please!", "label": "ready", "label2": "Tutorial_2", "time2": 2}]},
    {"idx": 2, "label": "ready", "message": "Look at the wall: I posted a photo.", "stop": 1},
    {"idx": 3, "wall": 1, "label": "Tutorial_2", "message": "What does the big sign on the pier say? Comment below!",
     "photo": "harbour_sign.png", "dinput": ["harbour"], "dinputnum": 2, "dilabel": "Tprog1", "dilabel2": "Tprog1",
     "gaya": [["Tutorial", "Hint: read the white sign, one word.", 0, 101, 0],
              ["Harbour cat", "Purr. I sleep under that sign.", 30, 0, 1]]},
    {"idx": 4, "label": "Tprog1", "message": "Well done! Now open Messages.",
     "select": [{"reply": "Found it", "label": "tutorial_end"}]},
    {"idx": 5, "label": "tutorial_end", "message": "That is all I can teach you.", "wait": 1},
    {"idx": 6, "labelno": 109, "chkids": ["noor"], "message": "Noor has a question for you.", "end": 1}
  ]
}
)";

// The flag in "fg" is 109, the number the tutorial's last message carries as "labelno" next to
// "chkids" with "noor", so the two must stay equal. Messages 1 and 2 share the hintid "light" that
// the riddle names as its hint; keep at least two of them, since PlayerActions::hint reports a
// group with fewer than two as the cause of an ignored hint. The three riddle messages repeat the
// same answers and point to the label "solved" on message 3, so an answer added to one belongs in
// all three.
constexpr const char* kNoor = R"({
  "profile": {"name": "Noor", "scenario": "noor", "cidx": 1, "proficon": "noor_icon.png", "chf": 1, "fg": [109],
              "age": "27", "profinfo": "Fixes boats. Likes riddles."},
  "body": [
    {"idx": 0, "message": "Hi {player_name}. What lights the harbour at night?", "hint": "light",
     "dinput": ["lamp", "the lamp"], "dinputnum": 2, "dilabel": "solved", "dilabel2": "solved"},
    {"idx": 1, "hintid": "light", "hint": "light", "message": "Hint: Wick keeps it burning.",
     "dinput": ["lamp", "the lamp"], "dinputnum": 2, "dilabel": "solved", "dilabel2": "solved"},
    {"idx": 2, "hintid": "light", "hint": "light", "message": "Last hint: it is a l _ _ p.",
     "dinput": ["lamp", "the lamp"], "dinputnum": 2, "dilabel": "solved", "dilabel2": "solved"},
    {"idx": 3, "label": "solved", "labelno": 110, "message": "Yes, the lamp! That's the end of this story.", "end": 1}
  ]
}
)";

// Each "file" here is a name used elsewhere in the story: the two "proficon" entries, the photo of
// the tutorial's wall post, and the cat's icon in gayainfo.json. The height of harbour_sign.png,
// 300, also has to agree with imginfo.json, which lists that photo under "300". The clue 'HARBOUR'
// is what makes the wall question answerable, as its accepted answer is "harbour".
constexpr const char* kArt = R"([
  {"file": "wick_icon.png", "kind": "icon", "dir": "icon", "width": 180, "height": 180,
   "palette": ["#264653", "#e9c46a", "#f4f1de", "#3d405b"],
   "subject": "Wick, an old lighthouse keeper with a grey beard and a yellow oilskin hat"},
  {"file": "noor_icon.png", "kind": "icon", "dir": "icon", "width": 180, "height": 180,
   "palette": ["#e76f51", "#2a9d8f", "#5a3e36", "#f7efe2"],
   "subject": "Noor, a young boat mechanic with short black hair and a teal overall, smiling"},
  {"file": "harbour_sign.png", "kind": "photo", "dir": "scenario", "width": 450, "height": 300,
   "palette": ["#1d70b8", "#d9c8a9", "#6b4f3a"],
   "subject": "the pier with its big white sign, sheds and the sea behind", "clue": "the sign reads 'HARBOUR'"},
  {"file": "harbour_cat.png", "kind": "gaya_icon", "dir": "icon", "width": 128, "height": 128,
   "palette": ["#f4a261", "#fefae0"],
   "subject": "a ginger harbour cat"}
]
)";

// Written out word for word, so the paths it lists must follow any change in kFiles.
constexpr const char* kReadme = R"(# A new story

Made by `quietholm-story new`. Wick (the tutorial every story starts with) teaches the player the
screens; Noor asks one riddle and ends the story.

- `GameData/scenariolist`: the characters, the tutorial first.
- `GameData/*.scro`: one file per character, its profile and its messages.
- `GameData/imginfo.json`: the height of every photo (300 landscape, 450 portrait).
- `GameData/gayainfo.json`: the crowd commenters and their icons.
- `GameData/credit.txt`: the credits roll.
- `art/story-art.json`: every picture the story uses; `quietholm-artgen --story .` draws them
  into `GameImages/` (run it again after changing the list).

What the folder does not hold (the interface images, the desktop stand-in's `host/` files) comes
from the game's own content. Try it:

    quietholm-story-check --strict --content .
    quietholm-story --content . -i
    quietholm-story explore --content .
    quietholm --content .

The writer's guide is docs/STORY.md in the game's source tree.
)";

// path is relative to the new folder. Both pointers refer to string constants, and text is written
// up to its terminating zero.
struct NewFile {
    const char* path;
    const char* text;
};

// The ids in scenariolist, "Tutorial" and "noor", are also the base names of the two .scro files.
// A new character therefore needs an entry in the list, a file of its own and, for its icon, a
// line in the artwork list.
const NewFile kFiles[] = {
    {"GameData/scenariolist", "[\"Tutorial\", \"noor\"]\n"},
    {"GameData/Tutorial.scro", kTutorial},
    {"GameData/noor.scro", kNoor},
    {"GameData/imginfo.json", "{\"300\": [\"harbour_sign.png\"], \"450\": []}\n"},
    {"GameData/gayainfo.json", "[[\"Harbour cat\", \"harbour_cat.png\", \"lives on the pier\"]]\n"},
    {"GameData/credit.txt", "Scenario\nYour name here\n"},
    {"art/story-art.json", kArt},
    {"README.md", kReadme},
};

// Returns the status as well as printing, so a caller can leave with a single return statement.
int fail(const std::string& problem)
{
    std::fprintf(stderr, "quietholm-story new: %s\n", problem.c_str());
    return 2;
}

} // namespace

int runNewStory(const std::vector<std::string>& args)
{
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        std::printf("usage: quietholm-story new DIR\n\n"
                    "Writes a small story that checks clean and plays into DIR (a new or empty folder):\n"
                    "a tutorial guide and one more character, the data files, the artwork manifest with\n"
                    "its pictures drawn, and a README. See docs/STORY.md.\n");
        return 0;
    }
    // A leading dash is treated as a mistyped option. A folder whose name really starts with one
    // can be given as ./-name.
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
        return fail("usage: quietholm-story new DIR");
    const fs::path dir = args[0];
    std::error_code ec;
    // With ec passed in, these calls do not throw. When is_empty fails it returns false, so a
    // folder that cannot be listed is refused like one that has files in it.
    if (fs::exists(dir, ec)) {
        if (!fs::is_directory(dir, ec))
            return fail(dir.string() + " exists and is not a folder");
        if (!fs::is_empty(dir, ec))
            return fail(dir.string() + " is not empty; new writes only into a new or empty folder");
    }
    // The pictures are drawn last, but a missing font is looked for now, before anything is
    // written, so that this refusal leaves no files behind.
    if (std::string missing = art::missingFontFile(); !missing.empty())
        return fail("font not found: " + missing + " (the pictures need it)");
    for (const NewFile& file : kFiles) {
        fs::path path = dir / file.path;
        // The result in ec is not looked at: if the folder could not be made, the stream below
        // fails to open and the check on out reports the path.
        fs::create_directories(path.parent_path(), ec);
        // Binary mode keeps the line feeds exactly as they stand in the constants.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << file.text;
        if (!out)
            return fail("cannot write " + path.string());
    }
    std::string error;
    // Only the folder is handed over, not the artwork list, so the files have to be on disk by
    // now.
    std::vector<art::OutputFile> pictures = art::generateStoryPictures(dir.string(), error);
    // No pictures at all counts as a failure, and writeOutputs is then not called. If error is
    // still empty, the message falls back to a failed write.
    if (pictures.empty() || !art::writeOutputs(dir.string(), pictures))
        return fail("cannot draw the pictures: " + (error.empty() ? "a write failed" : error));
    // The 2 is part of the text while the picture count is computed, so adding a character to
    // kFiles means changing this line too.
    std::printf("quietholm-story new: a story with 2 characters and %zu pictures in %s\n"
                "next: quietholm-story-check --strict --content %s\n"
                "      quietholm --content %s\n",
        pictures.size(), dir.string().c_str(), dir.string().c_str(), dir.string().c_str());
    return 0;
}

} // namespace qh::story
