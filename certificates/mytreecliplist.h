// The searchable tree list of the certificate and KDM pages: a filter over
// the top-level items, a header menu that hides and shows columns (kept by
// the owner in its INI file), columns that show their contents where the
// list has room, and level-keeping drag and drop.
#pragma once

#include <QList>
#include <QStringList>
#include <QTreeWidget>

class QAction;
class QActionGroup;
class QMenu;
class SettingsFile;

class myTreeClipList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit myTreeClipList(QWidget *parent = nullptr);
    ~myTreeClipList() override;

    void set_search_column(int column);
    int get_search_column() const;
    void set_duration_search(bool on);
    void set_column_display(const QStringList &list);
    static void save_column_display(const QString &iniPath, const QString &key, bool shown, int column);
    // The same, in a settings file the caller has open, which writes it.
    static void save_column_display(SettingsFile &ini, const QString &key, bool shown, int column);
    QList<QAction *> get_search_actions() const;
    QList<QAction *> get_column_actions() const;
    static int get_item_level(QTreeWidgetItem *item);
    int get_last_visible_column(int n) const;

signals:
    void update_column_number();
    void save_display_column(bool, int);
    void drop_processed();
    void drag_enter_event(QDragEnterEvent *event);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool dropMimeData(QTreeWidgetItem *parent, int index, const QMimeData *data, Qt::DropAction action) override;

private slots:
    void myon_custom_menu_requested(QPoint);
    void myon_action_column_triggered(bool bChecked);
    void myon_action_column_search_triggered(QAction *);
    void my_on_list_edit_changed(QString);

private:
    // Each column but the last that is narrower than its contents (or its
    // title) widens, from the first on, as far as the list has room beside
    // the others and the last column's own contents; none narrows, so a
    // width the user gave a column stays. Once the work in hand is done:
    // rows come one at a time.
    void fitColumnsLater();
    void fitColumns();

    QList<QAction *> column_actions;
    QActionGroup *search_group = nullptr;
    QList<QAction *> search_actions;
    QMenu *header_menu = nullptr;
    int search_column = 0;
    bool duration_search = false;
    QStringList column_display;
    bool menu_built = false;
    bool m_fitPending = false;
};
