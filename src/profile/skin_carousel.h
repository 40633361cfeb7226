#pragma once
// The menu's skin preview. Swiping left or right browses the skin families (wrapping at both
// ends; the arrow buttons do the same), the colour button steps through the previewed family's variants; the choice is stored
// at once and every gameplay scene builds the player's object from it. SkinPrice, one per
// family and shown only while that family is previewed, writes the family's price on the buy
// button.
#include <vector>

#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class Text;

class Swipe;

class SkinCarousel : public Component {
 public:
  // One preview object per family, in family order; a family's children are its variants.
  std::vector<Ref<Object>> listSkin;

  void OnStart() override;
  void OnFrame() override;
  void ChangeColor();
  // The arrow buttons: the same steps as a swipe left or right.
  void ShowPreviousFamily();
  void ShowNextFamily();
  // Shows the stored family and, inside it, exactly the stored variant.
  void ShowSelection();

  static void Describe(TypeBuilder<SkinCarousel>& t);

 private:
  // Steps the family by -1 or 1, wrapping at both ends, and resets the colour.
  void StepFamily(int step);
  Ref<Swipe> swipe;
};

class SkinPrice : public Component {
 public:
  int price = 0;  // coins

  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<SkinPrice>& t);

 private:
  Ref<Text> priceText;  // the label on the menu's buy button
};

}  // namespace flipstick
