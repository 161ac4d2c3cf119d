#include "foundation/DictionaryText.h"
#include "foundation/TextUtils.h"
#include "platform/core/Float.h"
#include "platform/core/Log.h"
#include "platform/core/String.h"
#include "platform/storage/FileUtils.h"

namespace qh {

namespace {

constexpr int kUnlistedPhotoHeight = 450;

// Photo name -> height, read on the first lookup and kept for the run.
RefPtr<Dictionary>& photoHeightTable()
{
    static RefPtr<Dictionary> _photoHeight_;
    return _photoHeight_;
}

RefPtr<Dictionary> loadPhotoHeightTable()
{
    auto table = Dictionary::create();
    FileUtils& files = FileUtils::instance();
    // A copy in the writable directory (downloaded content) wins over the packaged one.
    std::string path = files.getWritablePath() + "imginfo.json";
    if (!files.isFileExist(path))
        path = files.fullPathForFilename("imginfo.json");
    std::optional<std::string> text = files.getStringFromFile(path);
    if (!text) {
        logLine("TextUtils: imginfo.json not found, every photo is %d high", kUnlistedPhotoHeight);
        return table;
    }
    RefPtr<Object> root = JSONObjectWithString(*text);
    auto* lists = objectCast<Dictionary>(root);
    if (!lists) {
        logLine("TextUtils: %s is not a JSON object, every photo is %d high", path.c_str(), kUnlistedPhotoHeight);
        return table;
    }
    // "450" is read second, so a name listed under both is 450 high.
    for (int height : { 300, 450 }) {
        auto* names = lists->objectForKeyAs<Array>(std::to_string(height));
        if (!names)
            continue;
        for (const auto& item : *names) {
            if (auto* name = objectCast<String>(item))
                table->setObject(Float::create(height), name->value());
        }
    }
    return table;
}

} // namespace

int getPhotoHeightSize(std::string_view name)
{
    RefPtr<Dictionary>& table = photoHeightTable();
    if (!table)
        table = loadPhotoHeightTable();
    auto* height = table->objectForKeyAs<Float>(name);
    return height ? height->intValue() : kUnlistedPhotoHeight;
}

void resetPhotoHeightTable()
{
    photoHeightTable() = nullptr;
}

} // namespace qh
