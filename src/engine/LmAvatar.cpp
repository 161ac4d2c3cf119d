#include "engine/LmAvatar.h"

#include "engine/ContentReader.h"
#include "engine/SaveValues.h"
#include "platform/core/Array.h"
#include "platform/core/Dictionary.h"
#include "platform/core/String.h"
#include "platform/json/Node.h"

namespace qh {

LmAvatar::LmAvatar(const json::Node& root, ContentReader& reader)
{
    const json::Node* profileNode = reader.objectNode(root.find("profile"));
    const json::Node* body = reader.arrayNode(root.find("body"));
    if (!root.isObject() || !profileNode || !body)
        reader.countProblem();

    int32_t wait = 0;
    if (profileNode) {
        const json::Node& p = *profileNode;
        name = reader.stringValue(p.find("name"));
        age = reader.stringValue(p.find("age"));
        proficon = reader.stringValue(p.find("proficon"));
        profinfo = reader.stringValue(p.find("profinfo"));
        profile = reader.stringValue(p.find("profile"));
        sex = reader.stringValue(p.find("sex"));
        scenario = reader.stringValue(p.find("scenario"));
        rarity = reader.intValue(p.find("rarity"), 1);
        cidx = reader.intValue(p.find("cidx"), 0);
        extraparam1 = reader.stringValue(p.find("extraparam1"));
        messageBg = reader.stringValue(p.find("messageBg"));
        profileBg = reader.stringValue(p.find("profileBg"));
        wait = reader.intValue(p.find("wait"), 0);
        chf = reader.intValue(p.find("chf"), 1);
        if (const json::Node* flags = reader.arrayNode(p.find("fg"))) {
            for (size_t i = 0; i < fg.size() && i < flags->size(); ++i)
                fg[i] = reader.intValue(flags->at(i), 0);
        }
    }

    if (body) {
        messages.reserve(body->size());
        for (const json::Node& element : body->children()) {
            auto message = makeRef<LmMessage>(element, reader);
            size_t position = messages.size();
            if (message->idx != -1)
                m_byIdx.try_emplace(message->idx, position);
            m_byLabel.try_emplace(message->label, position);
            messages.push_back(std::move(message));
        }
    }

    // Until the story starts these fields hold the delay to the first entry.
    if (wait > 0 && !messages.empty()) {
        if (messages.front()->wall)
            nextwalltime = wait;
        else
            nextposttime = wait;
    }
}

LmMessage* LmAvatar::getMessage(int32_t idx) const
{
    if (idx == -1)
        return nullptr;
    auto found = m_byIdx.find(idx);
    return found == m_byIdx.end() ? nullptr : messages[found->second].get();
}

LmMessage* LmAvatar::getMessageByLabel(std::string_view label) const
{
    auto found = m_byLabel.find(std::string(label));
    return found == m_byLabel.end() ? nullptr : messages[found->second].get();
}

std::vector<RefPtr<LmMessage>> LmAvatar::findHintMessage(std::string_view group) const
{
    std::vector<RefPtr<LmMessage>> hints;
    for (const auto& message : messages) {
        if (message->hintid == group)
            hints.push_back(message);
    }
    return hints;
}

int LmAvatar::getAvatarType() const
{
    if (cidx >= 100 && cidx <= 199)
        return 1;
    if (cidx >= 200 && cidx <= 299)
        return 2;
    if (cidx >= 300 && cidx <= 399)
        return 3;
    return 0;
}

bool LmAvatar::isExistFlag(int32_t flag) const
{
    return fg[0] == flag || fg[1] == flag || fg[2] == flag;
}

void LmAvatar::makeSaveData(Dictionary& out) const
{
    if (pending)
        out.setString("pending", "1");
    if (isNew)
        out.setString("new", "1");
    out.setString("wparam", decimal(wparam));
    out.setString("mparam", decimal(mparam));
    out.setString("lastmsgid", decimal(lastmsgid));
    out.setString("nextmsgid", decimal(nextmsgid));
    out.setString("nextposttime", decimal(nextposttime));
    out.setString("lastposttime", decimal(lastposttime));
    out.setString("lastwallid", decimal(lastwallid));
    out.setString("nextwallid", decimal(nextwallid));
    out.setString("nextwalltime", decimal(nextwalltime));
    auto entries = Array::createWithCapacity(newsfeed.size());
    for (const auto& entry : newsfeed) {
        auto saved = Dictionary::create();
        entry->makeSaveData(*saved);
        entries->addObject(std::move(saved));
    }
    out.setObject(std::move(entries), "newsfeed");
}

void LmAvatar::loadData(const Dictionary& saved)
{
    pending = saved.contains("pending");
    isNew = saved.contains("new");
    wparam = saveInt(saved, "wparam", wparam);
    mparam = saveInt(saved, "mparam", mparam);
    lastmsgid = saveInt(saved, "lastmsgid", lastmsgid);
    nextmsgid = saveInt(saved, "nextmsgid", nextmsgid);
    nextposttime = saveTime(saved, "nextposttime", nextposttime);
    lastposttime = saveTime(saved, "lastposttime", lastposttime);
    lastwallid = saveInt(saved, "lastwallid", lastwallid);
    nextwallid = saveInt(saved, "nextwallid", nextwallid);
    nextwalltime = saveTime(saved, "nextwalltime", nextwalltime);
    if (auto* entries = saved.objectForKeyAs<Array>("newsfeed")) {
        newsfeed.reserve(newsfeed.size() + entries->count());
        for (const auto& element : *entries) {
            if (auto* entry = objectCast<Dictionary>(element.get()))
                newsfeed.push_back(makeRef<LmNewsFeed>(*entry));
        }
    }
}

} // namespace qh
