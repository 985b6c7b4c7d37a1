// The on-screen loading console.
#pragma once

// Draws the console over the current frame while it exists and has not slid
// away; nothing otherwise.
void DrawLoadingConsole();

// Created by StartDemo, destroyed by EndDemo.
void CreateLoadingConsole();
void DestroyLoadingConsole();
