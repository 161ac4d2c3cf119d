// qh_fuzz_seeds OUT_DIR KIND [PREFIX_HEX]: writes the large seeds a fuzzer of outside input
// starts from, each after PREFIX (the bytes that pick a fuzzer's mode or wrap its input):
//   json: objects and arrays nested far past any stack's reach, and a document of a megabyte;
//   text: a megabyte of mixed everyday, Japanese and broken text, and one endless line.
// Small hand-made seeds live beside each fuzzer; these are made at build time instead of
// being committed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr size_t kDeep = 150000; // picojson overflowed the stack at 50,000 objects
constexpr size_t kLarge = 1u << 20;

std::string repeated(const std::string& piece, size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string largeDocument()
{
    std::string out = "{\"uuid\":\"device-1\",\"title_id\":\"501\",\"platform\":\"1\",\"data\":[";
    for (size_t i = 0; out.size() < kLarge; ++i) {
        if (i)
            out += ',';
        std::string n = std::to_string(i);
        out += "{\"action\":\"Event\",\"type\":\"riddle\",\"date\":" + std::to_string(1700000000 + i) + ",\"idx\":\"" + n
            + "\",\"answer\":\"\xe7\x81\xaf\xe5\x8f\xb0\xe3\x81\xae\xe4\xb8\x8b " + n + " a+b=c \\u00e9\\n\\\"quoted\\\"\",\"lfg\":[500,0,"
            + n + "],\"result\":" + (i % 2 ? "true" : "false") + ",\"text\":\"" + repeated("long text ", i % 40) + "\"}";
    }
    return out + "]}";
}

std::string largeText()
{
    const std::string pieces[] = { "The lantern was lit at dusk. ", "\xe7\x81\xaf\xe5\x8f\xb0\xe3\x81\xae\xe4\xb8\x8b\xe3\x81\xa7\xe5\xbe\x85\xe3\x81\xa3\xe3\x81\xa6\xe3\x81\x84\xe3\x82\x8b\xe3\x80\x82",
        "\n", "https://quietholm.example/a?b=c&d=%41 ", "\xf0\x9f\x98\x80 ", "a\xcc\x81 ", "\xff\xfe\xe3\x81", "\t{name}, %s, ,, " };
    std::string out;
    for (size_t i = 0; out.size() < kLarge; ++i)
        out += pieces[(i * 7 + i / 3) % std::size(pieces)];
    return out;
}

std::string fromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

bool write(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qh_fuzz_seeds OUT_DIR json|text [PREFIX_HEX]\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::string kind = argv[2];
    std::string prefix = argc > 3 ? fromHex(argv[3]) : std::string();
    std::filesystem::create_directories(dir);
    bool ok = true;
    if (kind == "json") {
        ok &= write(dir / "deep-objects.json", prefix + repeated("{\"a\":", kDeep) + "1" + repeated("}", kDeep));
        ok &= write(dir / "deep-arrays.json", prefix + repeated("[", kDeep) + repeated("]", kDeep));
        ok &= write(dir / "deep-mixed.json", prefix + "{\"data\":" + repeated("[{\"k\":", kDeep / 2) + "0" + repeated("}]", kDeep / 2) + "}");
        ok &= write(dir / "large-document.json", prefix + largeDocument());
    } else if (kind == "text") {
        ok &= write(dir / "large-text.bin", prefix + largeText());
        ok &= write(dir / "long-line.bin", prefix + repeated("\xe8\xac\x8e" "abc", kLarge / 6));
    } else {
        std::fprintf(stderr, "qh_fuzz_seeds: unknown kind %s\n", kind.c_str());
        return 2;
    }
    return ok ? 0 : 1;
}
