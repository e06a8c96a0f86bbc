<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The program's texts are written in English; this file gives English
     the forms of the texts that count something, one for one and one for
     more, which a text written once cannot. Every language's own file
     gives its own forms. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Orvanel</name>
    <message numerus="yes">
        <source>%n folder(s)</source>
        <translation>
            <numerusform>%n folder</numerusform>
            <numerusform>%n folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) read</source>
        <translation>
            <numerusform>%n file read</numerusform>
            <numerusform>%n files read</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The table stops at that file; the headers of the %n file(s) before it are shown.</source>
        <translation>
            <numerusform>The table stops at that file; the header of the file before it is shown.</numerusform>
            <numerusform>The table stops at that file; the headers of the %n files before it are shown.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Headers of %1: %n file(s)</source>
        <translation>
            <numerusform>Headers of %1: %n file</numerusform>
            <numerusform>Headers of %1: %n files</numerusform>
        </translation>
    </message>
</context>
</TS>
