#include "app/base/dialogs.h"

#include <gtest/gtest.h>

TEST(Dialogs, AutomaticModeRecordsAndAnswersFromQueue)
{
    ASSERT_TRUE(Dialogs::automatic());
    Dialogs::clearRequests();
    EXPECT_EQ(Dialogs::critical(nullptr, "Vantor", "Error: x"), QMessageBox::Ok);
    Dialogs::queueButton(QMessageBox::No);
    EXPECT_EQ(Dialogs::question(nullptr, "T", "Sure?"), QMessageBox::No);
    Dialogs::queueIndex(1);
    EXPECT_EQ(Dialogs::ask(nullptr, QMessageBox::Question, "T", "Go?", {"&Yes", "&No"}), 1);
    EXPECT_TRUE(Dialogs::getOpenFileName(nullptr, "Open").isEmpty());
    QString text;
    EXPECT_FALSE(Dialogs::getText(nullptr, "Add a new studio", "Code", &text));
    const auto reqs = Dialogs::requests();
    ASSERT_EQ(reqs.size(), 5);
    EXPECT_EQ(reqs[0].kind, Dialogs::Critical);
    EXPECT_EQ(reqs[0].text, "Error: x");
    EXPECT_EQ(reqs[4].title, "Add a new studio");
}
