<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>About</name>
    <message>
        <source>More Info</source>
        <translation>Plus d&apos;infos</translation>
    </message>
</context>
</TS>
