#pragma once
// The main window as the program builds it from its stored layout, shown and
// active, for the tests of its keyboard flow and clock; freed after each test.

#include "UnitMain.h"

#include "TApplication.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override { showMainWindow(); }
    void TearDown() override
    {
        if (form)
            form->Free();
    }
    void showMainWindow()
    {
        form = vcl::TForm::Create<TFormMain>(vcl::Application, &reference);
        form->Show();
        QApplication::setActiveWindow(form->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->window()));
        (void)QTest::qWaitForWindowActive(form->window());
    }
    // One key-down sent where the focus is, as the desktop delivers it (a held
    // key repeats its key-downs).
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
                      bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        ASSERT_NE(QApplication::focusWidget(), nullptr) << "no widget has the focus";
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    }
    static void pressEnter(bool autoRepeat = false)
    {
        press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
    }

    TFormMain* reference = nullptr;
    TFormMain* form = nullptr;
};
