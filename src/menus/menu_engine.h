// The pull-down menu engine shared by the VIEW menu and the application list.
#pragma once
#include <cstdint>

extern int16_t MenuCurrentItem;
extern int16_t MenuPreviousItem;

void drawMenuItems(const char* const* list, int16_t count);
void drawItemBar(const char* const* list, int16_t n, int16_t on);
void updateHighlight(const char* const* list);
void selectPreviousItem(int16_t count);
void selectNextItem(int16_t count);
void closeMenuAfterClick(const char* const* list, int16_t bottom);

// One menu: its title and tab edge, its labels, the frame call and the action per item.
struct MenuDefinition {
    const char* title;
    int16_t tabRight;
    const char* const* items;
    int16_t count;
    int16_t framePlus;  // drawPullDownFrame(count, framePlus, frameMinus)
    int16_t frameMinus;
    void (*action)(int16_t item, int16_t context);  // item counted from 1
    int16_t context;
};
// The menu loop; returns when the menu has closed (after the chosen action, if any).
void runMenu(const MenuDefinition* menu);
