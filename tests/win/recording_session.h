#pragma once
// A session and an interaction for tests: what the code under test would have shown the user, the
// answers it gets, and what it logged and reported.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lib/strings.h"
#include "engine/interaction.h"
#include "engine/session.h"

namespace wintest {

using vk::Streng;

// Keeps every question and notice; answers questions from a queue, then with answerOnceEmpty.
class RecordingInteraction final : public setup::Interaction {
public:
  struct Box {
    Streng text, caption;
    setup::Icon icon;
    bool question;
    setup::Buttons buttons;
  };
  std::vector<Box> boxes;         // questions and notices in order
  std::vector<Streng> questions;  // the questions only, as "text|caption"
  std::vector<bool> answers;
  bool answerOnceEmpty = true;
  std::vector<setup::Page> pages;
  bool pageAnswer = true;
  bool hasFinishPage = true;  // false: the caller falls back to the plain notice
  int finishPages = 0;
  int broughtToFront = 0;
  std::vector<std::string> progress;  // the progress page opened and closed

  bool Ask(const Streng& text, const Streng& caption, setup::Icon icon, bool, setup::Buttons buttons) override {
    boxes.push_back({text, caption, icon, true, buttons});
    questions.push_back(text + u"|" + caption);
    if (answers.empty()) return answerOnceEmpty;
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void Notify(const Streng& text, const Streng& caption, setup::Icon icon) override {
    boxes.push_back({text, caption, icon, false, setup::Buttons::YesNo});
  }
  bool ShowPage(setup::Page page, Streng&) override {
    pages.push_back(page);
    return pageAnswer;
  }
  bool ShowFinishPage() override {
    ++finishPages;
    return hasFinishPage;
  }
  void OpenProgress(bool uninstaller) override { progress.push_back(uninstaller ? "open uninstaller" : "open"); }
  void CloseProgress() override { progress.push_back("close"); }
  void BringProgressToFront() override { ++broughtToFront; }
  void ShowBackground(const setup::BackgroundLook&, bool) override { progress.push_back("background"); }
  void CloseBackground() override { progress.push_back("background closed"); }
};

// Texts not set read "T<n>"; %InstallDir% expands to folder.
class RecordingSession : public setup::Session {
public:
  uint64_t flags = 0;
  bool automatic = false, silent = false;
  bool quiet = false;  // nothing reaches the user: questions take their defaults unseen
  std::map<int, Streng> texts;
  Streng folder;
  std::vector<Streng> log, success, failures;
  RecordingInteraction user;

  Streng Text(int id) const override {
    const auto it = texts.find(id);
    return it != texts.end() ? it->second : u"T" + vk::AsciiToStreng(std::to_string(id));
  }
  bool ProductFlag(int bit) const override { return bit >= 0 && bit < 64 && (flags >> bit) & 1; }
  void SetProductFlag(int bit) override { flags |= uint64_t(1) << bit; }
  bool AutomaticMode() const override { return automatic; }
  bool SilentMode() const override { return silent; }
  void Log(const Streng& line) override { log.push_back(line); }
  void LogSuccess(const Streng& line) override { success.push_back(line); }
  void AddFailure(const Streng& entry) override { failures.push_back(entry); }
  Streng ExpandMacros(const Streng& text) override {
    Streng out = text;
    const Streng macro = u"%InstallDir%";
    if (const size_t at = out.find(macro); at != Streng::npos) out.replace(at, macro.size(), folder);
    return out;
  }
  setup::Interaction& User() override { return quiet ? static_cast<setup::Interaction&>(unseen_) : user; }

private:
  setup::SilentInteraction unseen_;
};

// The lines of a log or summary as one text.
inline Streng Joined(const std::vector<Streng>& lines) {
  Streng all;
  for (const Streng& line : lines) all += line;
  return all;
}

}  // namespace wintest
