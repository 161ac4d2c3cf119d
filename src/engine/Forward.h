#pragma once

// The story engine's types, for headers that only name them.

namespace qh {

class CellHeightMeter;
class ContentPool;
class ContentReader;
class GayaVisibility;
class LabelFlags;
class LmAvatar;
class LmComment;
class LmMessage;
class LmMessageGaya;
class LmMessageSelect;
class LmNewsFeed;
class LmNotification;
class LmSenario;
class SaveStore;
class SavedRecord;
class ScreenRouter;
struct HeightRecipe;

} // namespace qh
