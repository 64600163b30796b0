#pragma once
// Talking to the user: every question, notice and page of a run goes through the run's
// Interaction. The windowed one (ui/) shows boxes and pages; the silent one answers with the
// no-window defaults, kept here in one place; tests record what would have been shown.
// A page or question returns what the user chose; the caller decides whether that cancels.
#include "lib/strings.h"

namespace setup {

enum class Icon { None, Information, Warning, Error, Question };

// The wizard's pages that the run asks for.
enum class Page {
  MustUninstall,    // an earlier installation must be removed first
  InstallFolder,    // value: the proposed folder, receives the choice
  StartMenuFolder,  // value: the proposed Start Menu folder, receives the choice
};

class Interaction {
public:
  virtual ~Interaction() = default;
  // A Yes/No question; true for Yes. defaultYes is what a run without windows answers.
  virtual bool Ask(const vk::Streng& message, const vk::Streng& caption, Icon icon, bool defaultYes) = 0;
  // A message with an OK button.
  virtual void Notify(const vk::Streng& message, const vk::Streng& caption, Icon icon) = 0;
  // A page; true: go on with value as chosen, false: the user cancelled.
  virtual bool ShowPage(Page page, vk::Streng& value) = 0;
};

// No windows: each question takes its default, notices are not shown, pages go on with the proposal.
class SilentInteraction final : public Interaction {
public:
  bool Ask(const vk::Streng&, const vk::Streng&, Icon, bool defaultYes) override { return defaultYes; }
  void Notify(const vk::Streng&, const vk::Streng&, Icon) override {}
  bool ShowPage(Page, vk::Streng&) override { return true; }
};

// The run's interaction: the one set by the start-up while windows are allowed, the silent one
// otherwise (silent mode, or a thread other than the starting one).
Interaction& User();

// Sets the interaction that runs with windows use (the start-up; tests). Not owned.
void UseInteraction(Interaction* interaction);

}  // namespace setup
