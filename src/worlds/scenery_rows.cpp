/*
 * Lays all three rows through LayPiece, which picks the start, cursor, started flag and templates
 * by Row, so a rule changed there can affect every row. OnStart lays one batch per row in any
 * mode. OnFrame adds more offline only, through Extend, so online each row keeps its first ten
 * pieces. The cursors hold the position a piece was made at, before any depth offset or turn.
 */
#include "worlds/scenery_rows.h"
#include "platform/content/component_types.h"

#include "core/random.h"
#include "throw/match_link.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "throw/template_data.h"
#include "throw/throw_object.h"
#include "worlds/followed_player.h"
#include "worlds/lay_ahead.h"
#include "online/room_link.h"

namespace flipstick {

void SceneryRows::OnCreate() {
  // Asked as the scene is created, so a load can build the first batches' pieces beforehand.
  if (!fence.empty()) engine().PrepareInstances(fence, kBatchesLive * kBatch);
  PreparePieces(engine(), nearTemplates, kBatch, true);
  PreparePieces(engine(), farTemplates, kBatch, true);
}

void SceneryRows::OnStart() {
  const MatchLink* match = MatchLink::Current();
  // Only the offline path of OnFrame reads the player, so it is left unset online.
  if (!IsOnlineMatch() && match && match->player()) player = &match->player()->object();
  // Online too: each peer draws its own scenery.
  LayRow(Row::Fence, kBatch, false);
  LayRow(Row::Near, kBatch, false);
  LayRow(Row::Far, kBatch, false);
}

void SceneryRows::OnFrame() {
  if (IsOnlineMatch()) return;
  Object* p = FollowedPlayer(player);
  if (!p) return;
  const float x = p->transform().position().x;
  Extend(Row::Fence, fenceEnd, fenceArmed, x);
  Extend(Row::Near, nearEnd, nearArmed, x);
  Extend(Row::Far, farEnd, farArmed, x);
}

// Takes the row's own cursor and flag by reference, so the three rows become due independently.
// Passing true marks the batch as a later one, which OnStart does not do.
void SceneryRows::Extend(Row row, Vec3& last, bool& armed, float playerX) {
  if (BatchDue(last.x, playerX, kLookAhead, armed)) LayRow(row, kBatch, true);
}

void SceneryRows::LayRow(Row row, int count, bool laterBatch) {
  for (int i = 0; i < count; ++i) LayPiece(row, laterBatch);
}

void SceneryRows::LayPiece(Row row, bool laterBatch) {
  const Vec3& first = row == Row::Fence ? fenceStart : row == Row::Near ? nearStart : farStart;
  Vec3& last = row == Row::Fence ? fenceEnd : row == Row::Near ? nearEnd : farEnd;
  bool& started = row == Row::Fence ? fenceStarted_ : row == Row::Near ? nearStarted_ : farStarted_;
  // The list is null for the fence, which has a single template. Later uses must test the row
  // before dereferencing it.
  const std::vector<std::string>* list = row == Row::Near ? &nearTemplates : row == Row::Far ? &farTemplates : nullptr;
  if (row == Row::Fence ? fence.empty() : list->empty()) {
    log::Warning("SceneryRows on ", object().path(), " has no templates for a row; it stays empty");
    return;
  }

  // 1. The made x: the gap is drawn before any other draw for the piece.
  float madeX = first.x;
  if (started) {
    float gap = 0.0f;
    switch (row) {
      // A whole number of units from 2 to 5, as the integer Range leaves out its upper bound; the
      // template pick below depends on the same rule.
      case Row::Fence: gap = static_cast<float>(Random::Range(0, 4) + 2); break;
      case Row::Near: gap = Random::Range(1.5f, 3.5f); break;
      case Row::Far: gap = laterBatch ? Random::Range(6.0f, 7.5f) : Random::Range(5.5f, 7.5f); break;
    }
    // The gap runs from origin to origin with no piece width added, unlike the props of
    // RoadBuilder: last.x = 20 and a gap of 3 give 23.
    madeX = last.x + gap;
  }
  // Set after the gap branch, so the first piece stands exactly on the row's start. A row without
  // templates returns earlier and stays unstarted.
  started = true;

  // 2-3. The template, and the piece made unturned on the row's line.
  const std::string& name =
      row == Row::Fence ? fence : (*list)[static_cast<size_t>(Random::Range(0, static_cast<int>(list->size())))];
  const Vec3 made(madeX, first.y, first.z);
  Object* piece = engine().Instantiate(name, made, kIdentityRotation);

  // 4. Near and far pieces take their height, depth and turn from their PiecePlacement data.
  if (piece && row != Row::Fence) {
    const PiecePlacement* data = piece->GetComponent<PiecePlacement>();
    // A piece without placement data keeps the row's own height and depth and a zero base turn,
    // but still gets the random offsets below.
    const Vec3 startPosition = data ? data->startPosition : made;
    const Vec3 startRotation = data ? data->startRotation : Vec3(0.0f);
    // Near pieces only move towards larger z, far pieces to either side: a stored z of 4 becomes 4
    // to 4.5 in the near row and 3.7 to 4.1 in the far row.
    const float zOffset = row == Row::Near ? Random::Range(0.0f, 0.5f) : Random::Range(-0.3f, 0.1f);
    piece->transform().set_position(Vec3(madeX, startPosition.y, startPosition.z + zOffset));
    if (row == Row::Near) {
      // Added to the stored y angle, so a piece stored at 90 degrees ends between 75 and 105. Far
      // pieces keep their stored angles.
      const float turn = Random::Range(-15.0f, 15.0f);
      piece->transform().set_eulerAngles(Vec3(startRotation.x, startRotation.y + turn, startRotation.z));
    } else {
      piece->transform().set_eulerAngles(startRotation);
    }
  }

  // 5. Only x moves along the row.
  last = made;
}

// The private started flags are not described, so they begin as false in each new component.
void SceneryRows::Describe(TypeBuilder<SceneryRows>& t) {
  t.Field("fence", &SceneryRows::fence)
      .Field("nearTemplates", &SceneryRows::nearTemplates)
      .Field("farTemplates", &SceneryRows::farTemplates)
      .Field("fenceStart", &SceneryRows::fenceStart)
      .Field("nearStart", &SceneryRows::nearStart)
      .Field("farStart", &SceneryRows::farStart)
      .Field("player", &SceneryRows::player)
      .Field("fenceEnd", &SceneryRows::fenceEnd)
      .Field("nearEnd", &SceneryRows::nearEnd)
      .Field("farEnd", &SceneryRows::farEnd)
      .Field("fenceArmed", &SceneryRows::fenceArmed)
      .Field("nearArmed", &SceneryRows::nearArmed)
      .Field("farArmed", &SceneryRows::farArmed);
}

}  // namespace flipstick
