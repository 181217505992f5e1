#pragma once
// Standard display texts of plain values, always in the C locale ("2.60", never "2,60").
// text: 256 bytes, always terminated.

void formatInt(float plain, char* text); // "%d", truncated, narrowed to 16 bits
void formatInt03(float plain, char* text); // "%03d", same integer
void formatInt2(float plain, char* text); // "%2d", same integer
void formatLong(float plain, char* text); // "%ld", truncated to 32 bits
void formatFixed10_3(float plain, char* text); // "%10.3f"
void formatFixed10_2(float plain, char* text); // "%10.2f"
void formatFixed6_2(float plain, char* text); // "%6.2f"
void formatFixed5_2(float plain, char* text); // "%5.2f"
void formatFixed5_1(float plain, char* text); // "%5.1f"
void formatFixed5_3(float plain, char* text); // "%5.3f"
void formatFixed5_2Times10(float plain, char* text); // "%5.2f" of plain * 10
void formatFixed5_2NinePlusOne(float plain, char* text); // "%5.2f" of plain * 9 + 1
void formatLevelWithFloor(float plain, char* text); // "[]" at exactly -54.0, else "%10.3f"
